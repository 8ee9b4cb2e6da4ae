/*
 * Recognises test identifiers by their text alone and builds Audience Network test placements by
 * putting a prefix in front.
 */
#include "ads/TestIdentifiers.h"

namespace ads {

std::string_view TestIdentifiers::FBTestType(std::string_view placement) {
    // Audience Network's test-ad types, each written before "#" and a
    // placement.
    static constexpr std::string_view kFBTestTypes[] = {
        "IMG_16_9_APP_INSTALL#",         "IMG_16_9_LINK#",
        "VID_HD_16_9_46S_APP_INSTALL#",  "VID_HD_16_9_46S_LINK#",
        "VID_HD_16_9_15S_APP_INSTALL#",  "VID_HD_16_9_15S_LINK#",
        "VID_HD_9_16_39S_APP_INSTALL#",  "VID_HD_9_16_39S_LINK#",
        "CAROUSEL_IMG_SQUARE_APP_INSTALL#", "CAROUSEL_IMG_SQUARE_LINK#",
        "PLAYABLE#"};
    // substr stops at the end of a short placement, so no length check is needed. The returned
    // view points at a literal and outlives `placement`.
    for (std::string_view prefix : kFBTestTypes)
        if (placement.substr(0, prefix.size()) == prefix) return prefix;
    return {};
}

bool TestIdentifiers::IsTestIdentifier(std::string_view id) {
    // The publisher may stand anywhere, which covers both the "~" application form and the "/" ad
    // unit form.
    return id.find(kAdmobPublisher) != std::string_view::npos || !FBTestType(id).empty();
}

std::string TestIdentifiers::FBTestModePlacement(std::string_view placement, bool banner) {
    return (banner ? kFBBannerPrefix : kFBFullScreenPrefix) + std::string(placement);
}

}  // namespace ads
