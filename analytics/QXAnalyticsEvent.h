/*
 * Numbers the events from 0 without gaps, so a member inserted in the middle shifts those after
 * it. A new member also needs a case in NameFor, and one in HasNumber if its name carries a
 * number.
 */
#pragma once
// The named analytics events, in declaration order (their values).
#include <cstdint>

namespace analytics {

enum class QXAnalyticsEvent : std::int32_t {
    GameLaunch,
    PlayBtn,
    SettingsBtn,
    RateUsBtn,
    RateUsInGame,
    RateUsYes,
    RateUsNo,
    MoreGamesBtn,
    ExitBtn,
    HelpBtn,
    ShopOpen,
    WatchVideoUnlockLvl,
    WatchVideoEarnCoins,
    PlayerPurchased,
    PlayerSelect,
    VehiclePurchased,
    VehicleSelect,
    WeaponPurchased,
    WeaponSelect,
    ToolPurchased,
    ToolSelect,
    ItemPurchased,
    ItemSelect,
    LevelPlay,
    LevelFailed,
    LevelComplete,
    GameModeSelected,
    OnApplicationPause,
    OnApplicationResume,
    OnApplicationQuit,
};

}  // namespace analytics
