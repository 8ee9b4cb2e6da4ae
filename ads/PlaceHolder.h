#pragma once
// One placeholder of an interstitial or rewarded table: the networks to try
// there, first to last.
#include <optional>
#include <vector>

#include "ads/AdNetworkName.h"
#include "ads/PlaceholderName.h"

namespace ads {

struct PlaceHolder {
    /// MainMenuPlay (0) until a document names it.
    PlaceholderName _placeholderName = static_cast<PlaceholderName>(0);
    /// Absent until a document is read; in document order.
    std::optional<std::vector<AdNetworkName>> _adNetworkName;

    bool operator==(const PlaceHolder&) const = default;
};

}  // namespace ads
