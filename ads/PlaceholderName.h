/*
 * Gives each ad location a fixed number and turns that number back into text. The conversion here
 * runs one way, from value to name; QXAdsManager compares the values when it searches a table and
 * uses the names in its log lines. Nothing in the type ties a location to interstitials or
 * rewarded videos: that depends on which table lists it.
 */
#pragma once
// Screen locations at which the game asks for a full-screen ad. The member
// names double as the texts of the mediation document.
#include <cstdint>

namespace ads {

enum class PlaceholderName : std::int32_t {
    NONE = -1,
    // Zero is also the value a fresh PlaceHolder starts with, so renumbering this member would
    // change what an unfilled entry stands for.
    MainMenuPlay = 0,
    LvlSelectNext = 1,
    ItemSelectNext = 2,
    GamePlayComplete = 3,
    GamePlayFail = 4,
    SettingsBtn = 5,
    HomeBtn = 6,
    RetryBtn = 7,
    PauseBtn = 8,
    Location1 = 9,
    Location2 = 10,
    Location3 = 11,
    Location4 = 12,
    MainMenuRewarded = 13,
    LvlSelectionRewarded = 14,
    ItemSelectionRewarded = 15,
    LvlRetryRewarded = 16,
    RewardedLocation1 = 17,
    RewardedLocation2 = 18,
    RewardedLocation3 = 19,
};

/// The member's name, which is also its document text; "NONE" for any value
/// outside the enumeration.
constexpr const char* EnumName(PlaceholderName placeholder) {
    // The returned pointers refer to string literals, so they stay valid for the whole run and
    // must not be freed.
    switch (placeholder) {
        case PlaceholderName::MainMenuPlay: return "MainMenuPlay";
        case PlaceholderName::LvlSelectNext: return "LvlSelectNext";
        case PlaceholderName::ItemSelectNext: return "ItemSelectNext";
        case PlaceholderName::GamePlayComplete: return "GamePlayComplete";
        case PlaceholderName::GamePlayFail: return "GamePlayFail";
        case PlaceholderName::SettingsBtn: return "SettingsBtn";
        case PlaceholderName::HomeBtn: return "HomeBtn";
        case PlaceholderName::RetryBtn: return "RetryBtn";
        case PlaceholderName::PauseBtn: return "PauseBtn";
        case PlaceholderName::Location1: return "Location1";
        case PlaceholderName::Location2: return "Location2";
        case PlaceholderName::Location3: return "Location3";
        case PlaceholderName::Location4: return "Location4";
        case PlaceholderName::MainMenuRewarded: return "MainMenuRewarded";
        case PlaceholderName::LvlSelectionRewarded: return "LvlSelectionRewarded";
        case PlaceholderName::ItemSelectionRewarded: return "ItemSelectionRewarded";
        case PlaceholderName::LvlRetryRewarded: return "LvlRetryRewarded";
        case PlaceholderName::RewardedLocation1: return "RewardedLocation1";
        case PlaceholderName::RewardedLocation2: return "RewardedLocation2";
        case PlaceholderName::RewardedLocation3: return "RewardedLocation3";
        // NONE has no case of its own and ends here, as does a cast from 20. A new member without
        // a case would also read as "NONE".
        default: return "NONE";
    }
}

}  // namespace ads
