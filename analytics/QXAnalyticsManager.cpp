#include "analytics/QXAnalyticsManager.h"

#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace analytics {

QXAnalyticsManager* QXAnalyticsManager::Instance() {
    if (!_instance) {
        _instance = platform::FindObjectOfType<QXAnalyticsManager>();
        if (_instance) platform::DontDestroyOnLoad(_instance->gameObject());
    }
    return _instance.Get();
}

void QXAnalyticsManager::Awake() {
    _instance = this;
    platform::DontDestroyOnLoad(gameObject());
}

void QXAnalyticsManager::LogEvent(QXAnalyticsEvent /*event*/) {}
void QXAnalyticsManager::LogEvent(QXAnalyticsEvent /*event*/, int /*number*/) {}
void QXAnalyticsManager::LogEvent(const std::string& /*eventName*/) {}

std::string QXAnalyticsManager::getStringFromEventType(QXAnalyticsEvent event, int number) {
    const std::string n = std::to_string(number);
    switch (event) {
        case QXAnalyticsEvent::GameLaunch: return "GameLaunch";
        case QXAnalyticsEvent::PlayBtn: return "play-btn-click";
        case QXAnalyticsEvent::SettingsBtn: return "settings-btn-click";
        case QXAnalyticsEvent::RateUsBtn: return "rateus-btn-click";
        case QXAnalyticsEvent::RateUsInGame: return "rateus-in-game";
        case QXAnalyticsEvent::RateUsYes: return "rateus-yes";
        case QXAnalyticsEvent::RateUsNo: return "rateus-no";
        case QXAnalyticsEvent::MoreGamesBtn: return "moregames-btn-click";
        case QXAnalyticsEvent::ExitBtn: return "exit-btn-click";
        case QXAnalyticsEvent::HelpBtn: return "help-ban-click";
        case QXAnalyticsEvent::ShopOpen: return "shop-open";
        case QXAnalyticsEvent::WatchVideoUnlockLvl: return "watch-video-UnlcokLVL";
        case QXAnalyticsEvent::WatchVideoEarnCoins: return "watch-video-EarnCoins";
        case QXAnalyticsEvent::PlayerPurchased: return "player-" + n + "-purchased";
        case QXAnalyticsEvent::PlayerSelect: return "player-" + n + "-selected";
        case QXAnalyticsEvent::VehiclePurchased: return "vehicle-" + n + "-purchased";
        case QXAnalyticsEvent::VehicleSelect: return "vehicle-" + n + "-selected";
        case QXAnalyticsEvent::WeaponPurchased: return "weapon-" + n + "-purchased";
        case QXAnalyticsEvent::WeaponSelect: return "weapon-" + n + "-selected";
        case QXAnalyticsEvent::ToolPurchased: return "tool-" + n + "-purchased";
        case QXAnalyticsEvent::ToolSelect: return "tool-" + n + "-selected";
        case QXAnalyticsEvent::ItemPurchased: return "item-" + n + "-purchased";
        case QXAnalyticsEvent::ItemSelect: return "item-" + n + "-selected";
        case QXAnalyticsEvent::LevelPlay: return "level-" + n + "-play";
        case QXAnalyticsEvent::LevelFailed: return "level-" + n + "-failed";
        case QXAnalyticsEvent::LevelComplete: return "level-" + n + "-complete";
        case QXAnalyticsEvent::GameModeSelected: return "gamemode-" + n + "-selected";
        case QXAnalyticsEvent::OnApplicationPause: return "OnApplicationPause";
        case QXAnalyticsEvent::OnApplicationResume: return "OnApplicationResume";
        case QXAnalyticsEvent::OnApplicationQuit: return "OnApplicationQuit";
    }
    return "unrecognized";
}

}  // namespace analytics
