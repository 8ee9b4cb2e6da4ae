#pragma once
// Every placeholder the game asks the ads manager for, with the operation it
// asks with and the moment (the calls in frontend/ and gameplay/). The other
// placeholder names exist for configurations only: the game never asks for
// them.
#include "ads/PlaceholderName.h"

namespace ads {

struct PlaceholderAsk {
    PlaceholderName name;
    /// Asked with ShowRewardedVideo (the Rewarded table); otherwise with
    /// ShowInterstitial (the Interstitial table).
    bool rewarded;
    /// When, as a player would put it ("when the game is paused").
    const char* when;
};

inline constexpr PlaceholderAsk kGamePlaceholders[] = {
    {PlaceholderName::MainMenuPlay, false,
     "when Play is pressed on the main menu, and when vehicle selection goes on to the level list"},
    {PlaceholderName::LvlSelectNext, false, "when a level is chosen"},
    {PlaceholderName::GamePlayComplete, false, "when a completed level has counted up its reward"},
    {PlaceholderName::GamePlayFail, false, "when a level fails"},
    {PlaceholderName::SettingsBtn, false, "when the settings open"},
    {PlaceholderName::PauseBtn, false, "when the game is paused"},
    {PlaceholderName::LvlSelectionRewarded, true, "when a level is unlocked by video"},
    {PlaceholderName::ItemSelectionRewarded, true, "when the player watches the video in vehicle selection"},
    {PlaceholderName::RewardedLocation1, true, "when the player watches a video for cash"},
};

/// The ask for `name`, or null when the game never asks for it.
constexpr const PlaceholderAsk* FindGamePlaceholder(PlaceholderName name) {
    for (const PlaceholderAsk& ask : kGamePlaceholders)
        if (ask.name == name) return &ask;
    return nullptr;
}

}  // namespace ads
