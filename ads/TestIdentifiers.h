#pragma once
// The ad networks' published test identifiers: what test mode puts in place
// of the document's (QXAdsManager), and what a release document must not
// still carry with test mode off (the linter).
#include <string>
#include <string_view>

namespace ads {

struct TestIdentifiers {
    // AdMob's published test application and ad units; all of them belong
    // to AdMob's test publisher.
    static constexpr const char* kAdmobPublisher = "ca-app-pub-3940256099942544";
    static constexpr const char* kAdmobAppId = "ca-app-pub-3940256099942544~3347511713";
    static constexpr const char* kAdmobBannerId = "ca-app-pub-3940256099942544/6300978111";
    static constexpr const char* kAdmobInterstitialId = "ca-app-pub-3940256099942544/1033173712";
    static constexpr const char* kAdmobRewardedId = "ca-app-pub-3940256099942544/5224354917";
    // Audience Network's test-ad prefixes that test mode puts before a
    // placement.
    static constexpr const char* kFBBannerPrefix = "IMG_16_9_APP_INSTALL#";
    static constexpr const char* kFBFullScreenPrefix = "PLAYABLE#";

    /// True for an identifier of AdMob's test publisher and for an Audience
    /// Network placement that starts with one of its test-ad types
    /// ("IMG_16_9_APP_INSTALL#...", "VID_HD_16_9_15S_LINK#...", "PLAYABLE#...").
    static bool IsTestIdentifier(std::string_view id);
    /// The Audience Network test-ad type `placement` starts with, "#"
    /// included; empty when it starts with none.
    static std::string_view FBTestType(std::string_view placement);
    /// The placement test mode asks Audience Network for: `placement` behind
    /// the banner's test prefix or the full-screen one, whatever it already
    /// starts with.
    static std::string FBTestModePlacement(std::string_view placement, bool banner);
};

}  // namespace ads
