#pragma once
// Banner sizes. No member has the value 0, which a banner record holds until
// a document is read; every document yields Banner.
#include <cstdint>

namespace ads {

enum class BannerSize : std::int32_t {
    NONE = -1,
    Banner = 1,
    MediumRectangle = 2,
    IABBanner = 3,
    Leaderboard = 4,
    SmartBanner = 5,
};

}  // namespace ads
