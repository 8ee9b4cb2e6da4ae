#pragma once
// The banner section of the mediation document ("AdType"/"BanerAd"). Only the
// first entry of the network list is ever consulted: it alone chooses the
// banner's network.
#include <optional>
#include <vector>

#include "ads/AdNetworkName.h"
#include "ads/BannerPosition.h"
#include "ads/BannerSize.h"

namespace ads {

struct QXBannerMediation {
    bool _isEnabled = false;
    /// Top (0) until a document is read.
    BannerPosition _position = static_cast<BannerPosition>(0);
    /// 0, which no member has, until a document is read.
    BannerSize _size = static_cast<BannerSize>(0);
    /// Absent until a document is read; in document order.
    std::optional<std::vector<AdNetworkName>> _adNetworkName;

    bool operator==(const QXBannerMediation&) const = default;
};

}  // namespace ads
