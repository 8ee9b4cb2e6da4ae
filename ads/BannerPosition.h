#pragma once
// Where the banner sits. Document texts: "TopCentre" (Top), "BottomCentre"
// (Bottom), "TopLeft", "TopRight", "BottomLeft", "BottomRight"; any other
// text gives Top, and no text gives Center or NONE.
#include <cstdint>

namespace ads {

enum class BannerPosition : std::int32_t {
    NONE = -1,
    Top = 0,
    Bottom = 1,
    TopLeft = 2,
    TopRight = 3,
    BottomLeft = 4,
    BottomRight = 5,
    Center = 6,
};

}  // namespace ads
