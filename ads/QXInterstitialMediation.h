#pragma once
// The interstitial table ("AdType"/"Interstitial"/"placeholder"), in document
// order; a lookup takes the first entry whose name matches.
#include <optional>
#include <vector>

#include "ads/PlaceHolder.h"

namespace ads {

struct QXInterstitialMediation {
    /// Absent until a document is read.
    std::optional<std::vector<PlaceHolder>> _placeHolder;

    bool operator==(const QXInterstitialMediation&) const = default;
};

}  // namespace ads
