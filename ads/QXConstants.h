/*
 * Holds compile-time texts that have to equal the mediation document's character for character,
 * capitals included. The network and position texts feed the tables in QXUtils, which turn them
 * into enum values; there a text that matches no row becomes a default value and raises no error.
 * The struct has no state and needs no instance, and its static constexpr members are implicitly
 * inline, so several source files can include them without separate definitions.
 */
#pragma once
// The vocabulary of the mediation document: its member names and value
// texts, and the name of the document built into the application. Each text
// is the constant's name without its KEY_ prefix (KEY_BannerPos_,
// KEY_BannerSize_, KEY_PH), except KEY_ADTYPE ("AdType") and
// FILE_PATH_ADSDATA ("AdsData").
namespace ads {

// A new network or banner position needs a constant here and a row in the matching QXUtils table,
// whose declared array length has to grow with it.
struct QXConstants {
    // Document keys.
    static constexpr const char* KEY_AllEnabled = "AllEnabled";
    static constexpr const char* KEY_TestMode = "TestMode";
    static constexpr const char* KEY_ADTYPE = "AdType";
    static constexpr const char* KEY_AdIDs = "AdIDs";
    // Spelled with one "n", as in the document path "AdType"/"BanerAd"; a corrected spelling would
    // no longer match that key.
    static constexpr const char* KEY_BanerAd = "BanerAd";
    static constexpr const char* KEY_Interstitial = "Interstitial";
    static constexpr const char* KEY_Rewarded = "Rewarded";
    static constexpr const char* KEY_Enabled = "Enabled";
    static constexpr const char* KEY_Position = "Position";
    static constexpr const char* KEY_Size = "Size";
    static constexpr const char* KEY_Network = "Network";
    // Occurs under both "Interstitial" and "Rewarded", so the parent key decides which table is
    // meant.
    static constexpr const char* KEY_placeholder = "placeholder";

    // Banner positions.
    static constexpr const char* KEY_BannerPos_TopRight = "TopRight";
    static constexpr const char* KEY_BannerPos_TopLeft = "TopLeft";
    static constexpr const char* KEY_BannerPos_TopCentre = "TopCentre";
    static constexpr const char* KEY_BannerPos_BottomRight = "BottomRight";
    static constexpr const char* KEY_BannerPos_BottomLeft = "BottomLeft";
    static constexpr const char* KEY_BannerPos_BottomCentre = "BottomCentre";

    // Banner sizes (no conversion consults them: every document yields Banner).
    static constexpr const char* KEY_BannerSize_Banner = "Banner";
    static constexpr const char* KEY_BannerSize_MediumRectangle = "MediumRectangle";
    static constexpr const char* KEY_BannerSize_IABBanner = "IABBanner";
    static constexpr const char* KEY_BannerSize_Leaderboard = "Leaderboard";
    static constexpr const char* KEY_BannerSize_SmartBanner = "SmartBanner";

    // Networks.
    static constexpr const char* KEY_Admob = "Admob";
    static constexpr const char* KEY_Unity = "Unity";
    static constexpr const char* KEY_QXAds = "QXAds";
    // Converts to AdNetworkName::APPLOVIN, a recognised value with no show method: an interstitial
    // list skips it, while a rewarded list ends there.
    static constexpr const char* KEY_Applovin = "Applovin";
    static constexpr const char* KEY_Facebook = "Facebook";
    static constexpr const char* KEY_IronSource = "IronSource";

    // Identifier keys under "AdIDs".
    static constexpr const char* KEY_AdmobAppID = "AdmobAppID";
    static constexpr const char* KEY_AdmobBannerID = "AdmobBannerID";
    static constexpr const char* KEY_AdmobInterstitialID = "AdmobInterstitialID";
    static constexpr const char* KEY_AdmobRewardedID = "AdmobRewardedID";
    // Unity has no ad unit keys here; its placements come from the manager's fields, initially
    // "video" and "rewardedVideo".
    static constexpr const char* KEY_UnityAppID = "UnityAppID";
    static constexpr const char* KEY_FBBannerID = "FBBannerID";
    static constexpr const char* KEY_FBInterID = "FBInterID";
    static constexpr const char* KEY_FBRewardedID = "FBRewardedID";
    static constexpr const char* KEY_ISAPPID = "ISAPPID";

    // Placeholders.
    static constexpr const char* KEY_PHMainMenuPlay = "MainMenuPlay";
    // QXUtils compares placeholder texts with EnumName, not with these constants, so changing a
    // text here does not change which placeholder a document selects.
    static constexpr const char* KEY_PHLvlSelectNext = "LvlSelectNext";
    static constexpr const char* KEY_PHItemSelectNext = "ItemSelectNext";
    static constexpr const char* KEY_PHGamePlayComplete = "GamePlayComplete";
    static constexpr const char* KEY_PHGamePlayFail = "GamePlayFail";
    static constexpr const char* KEY_PHSettingsBtn = "SettingsBtn";
    static constexpr const char* KEY_PHHomeBtn = "HomeBtn";
    static constexpr const char* KEY_PHRetryBtn = "RetryBtn";
    static constexpr const char* KEY_PHPauseBtn = "PauseBtn";
    static constexpr const char* KEY_PHLocation1 = "Location1";
    static constexpr const char* KEY_PHLocation2 = "Location2";
    static constexpr const char* KEY_PHLocation3 = "Location3";
    static constexpr const char* KEY_PHLocation4 = "Location4";
    static constexpr const char* KEY_PHMainMenuRewarded = "MainMenuRewarded";
    static constexpr const char* KEY_PHLvlSelectionRewarded = "LvlSelectionRewarded";
    static constexpr const char* KEY_PHItemSelectionRewarded = "ItemSelectionRewarded";
    static constexpr const char* KEY_PHLvlRetryRewarded = "LvlRetryRewarded";
    static constexpr const char* KEY_PHRewardedLocation1 = "RewardedLocation1";
    static constexpr const char* KEY_PHRewardedLocation2 = "RewardedLocation2";
    // RewardedLocation3 is also the last value the placeholder search tries; an enumerator
    // numbered after it needs that loop bound moved.
    static constexpr const char* KEY_PHRewardedLocation3 = "RewardedLocation3";

    /// The text resource holding the built-in copy of the document.
    static constexpr const char* FILE_PATH_ADSDATA = "AdsData";
};

}  // namespace ads
