#pragma once
// Conversions between the mediation document's texts and the enumerations,
// and from the banner enumerations to AdMob's sizes and positions. All are
// exact and case-sensitive, and none has side effects.
#include <optional>
#include <string_view>

#include "ads/AdNetworkName.h"
#include "ads/BannerPosition.h"
#include "ads/BannerSize.h"
#include "ads/PlaceholderName.h"
#include "platform/adclients/admob.h"

namespace ads {

struct QXUtils {
    /// "Admob", "Unity", "QXAds", "Applovin", "Facebook", "IronSource";
    /// anything else (an absent text too) is NONE.
    static AdNetworkName GetNetworkNameEnumFromString(std::optional<std::string_view> NameStr);
    /// The twenty placeholder names; anything else is NONE.
    static PlaceholderName GetPlaceholderNameEnumFromString(std::optional<std::string_view> NameStr);
    /// "TopCentre" Top, "TopLeft", "TopRight", "BottomCentre" Bottom,
    /// "BottomLeft", "BottomRight"; anything else, an absent text too, Top.
    static BannerPosition GetBannerPositionEnumFromString(std::optional<std::string_view> PosStr);
    /// Banner, whatever the text says.
    static BannerSize GetBannerSizeEnumFromString(std::optional<std::string_view> SizeStr);
    /// AdMob's size of the same name; absent for NONE and values outside
    /// the enumeration (the 0 of a record no document has filled).
    static std::optional<platform::adclients::admob::AdSize> GetAdmobBannerSizeFromQXBannerSize(BannerSize qxbannerSize);
    /// AdMob's position of the same name; TopRight for Center, NONE and
    /// values outside the enumeration.
    static platform::adclients::admob::AdPosition GetAdmobBannerPosFromQXBannerPos(BannerPosition qxbannerPos);
};

}  // namespace ads
