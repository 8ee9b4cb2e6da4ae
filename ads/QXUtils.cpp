/*
 * Two kinds of conversion live here: document text to enumeration value, and banner enumeration to
 * AdMob's own types. Network and placeholder names share one search, which asks DocumentText or
 * EnumName for each member's text, so the accepted spellings follow those functions. Positions use
 * a separate table of constants.
 */
#include "ads/QXUtils.h"

#include <array>
#include <utility>

#include "ads/QXConstants.h"

namespace ads {
namespace {

// The member from 0 to `last`, in value order, whose text is `text`; NONE
// for any other text and for an absent one.
template <class E, class TextOf>
E FromText(std::optional<std::string_view> text, E last, TextOf textOf) {
    if (!text) return E::NONE;
    // The search relies on values running from 0 to `last`; a member added after `last` is not
    // found until the caller passes the new bound.
    for (int value = 0; value <= static_cast<int>(last); ++value)
        if (*text == textOf(static_cast<E>(value))) return static_cast<E>(value);
    return E::NONE;
}

}  // namespace

AdNetworkName QXUtils::GetNetworkNameEnumFromString(std::optional<std::string_view> NameStr) {
    return FromText(NameStr, AdNetworkName::IRONSOURCE, [](AdNetworkName n) { return DocumentText(n); });
}

PlaceholderName QXUtils::GetPlaceholderNameEnumFromString(std::optional<std::string_view> NameStr) {
    return FromText(NameStr, PlaceholderName::RewardedLocation3, [](PlaceholderName p) { return EnumName(p); });
}

BannerPosition QXUtils::GetBannerPositionEnumFromString(std::optional<std::string_view> PosStr) {
    if (!PosStr) return BannerPosition::Top;
    // The stated size must match the rows: a missing row would be filled with a null text pointer,
    // which the comparison below cannot take.
    static constexpr std::array<std::pair<const char*, BannerPosition>, 6> kPositions{{
        {QXConstants::KEY_BannerPos_TopCentre, BannerPosition::Top},
        {QXConstants::KEY_BannerPos_TopLeft, BannerPosition::TopLeft},
        {QXConstants::KEY_BannerPos_TopRight, BannerPosition::TopRight},
        {QXConstants::KEY_BannerPos_BottomCentre, BannerPosition::Bottom},
        {QXConstants::KEY_BannerPos_BottomLeft, BannerPosition::BottomLeft},
        {QXConstants::KEY_BannerPos_BottomRight, BannerPosition::BottomRight},
    }};
    for (const auto& [text, position] : kPositions)
        if (*PosStr == text) return position;
    return BannerPosition::Top;
}

BannerSize QXUtils::GetBannerSizeEnumFromString(std::optional<std::string_view> /*SizeStr*/) {
    return BannerSize::Banner;
}

std::optional<platform::adclients::admob::AdSize> QXUtils::GetAdmobBannerSizeFromQXBannerSize(BannerSize qxbannerSize) {
    using platform::adclients::admob::AdSize;
    switch (qxbannerSize) {
        case BannerSize::Banner: return AdSize::Banner();
        case BannerSize::MediumRectangle: return AdSize::MediumRectangle();
        case BannerSize::IABBanner: return AdSize::IABBanner();
        case BannerSize::Leaderboard: return AdSize::Leaderboard();
        case BannerSize::SmartBanner: return AdSize::SmartBanner();
        // Sizes have no fallback, unlike positions, so the caller must test the result before
        // using it.
        default: return std::nullopt;
    }
}

platform::adclients::admob::AdPosition QXUtils::GetAdmobBannerPosFromQXBannerPos(BannerPosition qxbannerPos) {
    using platform::adclients::admob::AdPosition;
    switch (qxbannerPos) {
        case BannerPosition::Top: return AdPosition::Top;
        case BannerPosition::Bottom: return AdPosition::Bottom;
        case BannerPosition::TopLeft: return AdPosition::TopLeft;
        case BannerPosition::TopRight: return AdPosition::TopRight;
        case BannerPosition::BottomLeft: return AdPosition::BottomLeft;
        case BannerPosition::BottomRight: return AdPosition::BottomRight;
        // None of the texts leads here, since the six positions GetBannerPositionEnumFromString
        // can return have cases above. An unread record's 0 is Top, so it does not either.
        default: return AdPosition::TopRight;
    }
}

}  // namespace ads
