/*
 * Turns game events into names and hands each one to Flurry and to the platform's service. Awake
 * opens the gate that Send checks and begins the configuration download; Start has the
 * configuration applied, and the controller's callback then starts the services from the fields on
 * this object. The LogEvent overloads differ only in how they form the name and number, and all
 * end in Send. The subscription made in OnEnable links the controller to the service start, so it
 * must exist before Start runs.
 */
#include "analytics/QXAnalyticsManager.h"

#include <cstdlib>

#include "analytics/QXAnalyticConstants.h"
#include "analytics/QXAnalyticsServerController.h"
#include "analytics/QXLogsManager.h"
#include "platform/analyticsclients/analytics_clients.h"
#include "platform/app/application.h"
#include "platform/core/debug.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/net/idle_wait.h"
#include "platform/net/web_request.h"
#include "platform/resources/resources.h"

namespace analytics {
namespace {

// These texts are the event names the services receive, so changing a spelling makes a different
// event there. The number is formatted first for every event, but only the names built with `n`
// show it.
std::string NameFor(QXAnalyticsEvent event, std::int64_t number) {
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
    // The switch has no default, so this is reached only by a value cast from outside the
    // enumeration.
    return "unrecognized";
}

}  // namespace

QXAnalyticsManager* QXAnalyticsManager::Instance() {
    if (!_instance) {
        // A manager found this way is registered without its Awake having been run here, so Send
        // still refuses its events until Awake sets isFromAwake.
        _instance = platform::FindObjectOfType<QXAnalyticsManager>();
        if (_instance) platform::DontDestroyOnLoad(_instance->gameObject());
    }
    return _instance.Get();
}

void QXAnalyticsManager::Awake() {
    _instance = this;
    platform::DontDestroyOnLoad(gameObject());
    isFromAwake = true;
    // The request goes out now and is applied before the first frame (Start).
    QXAnalyticsServerController::Instance().BeginDownload(this);
}

// Awake handed this pointer to the controller with the download, so the controller is told when
// the object goes away.
void QXAnalyticsManager::OnDestroy() { QXAnalyticsServerController::Instance().ForgetDownload(this); }

void QXAnalyticsManager::OnEnable() {
    QXAnalyticsServerController::onPopulateQXAdsParmsCallback.Subscribe<
        &QXAnalyticsManager::QXAnalyticsServerController_onPopulateQXAdsParmsCallback>(this);
}

void QXAnalyticsManager::OnDisable() {
    QXAnalyticsServerController::onPopulateQXAdsParmsCallback.Unsubscribe<
        &QXAnalyticsManager::QXAnalyticsServerController_onPopulateQXAdsParmsCallback>(this);
}

void QXAnalyticsManager::Start() {
    // This comes before the launch event because applying the configuration is what starts the
    // services, and a service not yet started would drop the event.
    QXAnalyticsServerController::Instance().DownloadAllJsonData(this);
    // Sent as plain text, because the package id is not part of any enumerated name; it therefore
    // carries no number.
    LogEvent(NameFor(QXAnalyticsEvent::GameLaunch, 0) + "-" + platform::Application::identifier());
}

void QXAnalyticsManager::OnApplicationPause(bool paused) {
    LogEvent(paused ? QXAnalyticsEvent::OnApplicationPause : QXAnalyticsEvent::OnApplicationResume);
}

void QXAnalyticsManager::OnApplicationQuit() { LogEvent(QXAnalyticsEvent::OnApplicationQuit); }

void QXAnalyticsManager::LogEvent(QXAnalyticsEvent event) {
    // An absent number and a 0 are different to the services: LevelPlay sends "level-0-play" with
    // 0, while PlayBtn sends "play-btn-click" with none.
    Send(NameFor(event, 0), HasNumber(event) ? std::optional<std::int64_t>(0) : std::nullopt);
}

void QXAnalyticsManager::LogEvent(QXAnalyticsEvent event, int number) {
    // Widened first: the magnitude of the most negative int does not fit one.
    // The number is kept beside the name even where the name drops it (the
    // unlock counter of "watch-video-UnlcokLVL").
    const std::int64_t magnitude = std::llabs(static_cast<long long>(number));
    // The value goes along without asking HasNumber: PlayBtn with 7 sends "play-btn-click" and 7.
    Send(NameFor(event, magnitude), magnitude);
}

void QXAnalyticsManager::LogEvent(const std::string& EventName) { Send(EventName, std::nullopt); }

void QXAnalyticsManager::Send(const std::string& eventName, std::optional<std::int64_t> number) {
    // The flag is set in Awake and not cleared afterwards, so this stops only events sent before
    // that step.
    if (!isFromAwake) {
        platform::Debug::LogError("LOAD SPLASH SCREEN ANALYTICS NOT WORKING...");
        return;
    }
    if (_DebugMode) platform::Debug::Log("QXAnalytics EVENT: " + eventName);
    platform::AnalyticsClients::Flurry().LogEvent(eventName, number);
    platform::AnalyticsClients::Platform().CustomEvent(eventName, number);
}

std::string QXAnalyticsManager::getStringFromEventType(QXAnalyticsEvent event, int number) {
    return NameFor(event, number);
}

// This list must agree with the cases of NameFor that use `n`. A numbered event left out here
// would still read "-0-" in its name when logged without a number, but the services would get no
// number beside it.
bool QXAnalyticsManager::HasNumber(QXAnalyticsEvent event) {
    switch (event) {
        case QXAnalyticsEvent::PlayerPurchased:
        case QXAnalyticsEvent::PlayerSelect:
        case QXAnalyticsEvent::VehiclePurchased:
        case QXAnalyticsEvent::VehicleSelect:
        case QXAnalyticsEvent::WeaponPurchased:
        case QXAnalyticsEvent::WeaponSelect:
        case QXAnalyticsEvent::ToolPurchased:
        case QXAnalyticsEvent::ToolSelect:
        case QXAnalyticsEvent::ItemPurchased:
        case QXAnalyticsEvent::ItemSelect:
        case QXAnalyticsEvent::LevelPlay:
        case QXAnalyticsEvent::LevelFailed:
        case QXAnalyticsEvent::LevelComplete:
        case QXAnalyticsEvent::GameModeSelected: return true;
        default: return false;
    }
}

bool QXAnalyticsManager::ShouldProceedForAnalytics() {
    if (!_AnalyticsEnabled) QXLogsManager::DebugLog(this, "Analytics are disabled From Server");
    return _AnalyticsEnabled;
}

void QXAnalyticsManager::IntializeNetworks() {
    // The configuration fields must be filled before this runs; with analytics off neither service
    // is started.
    if (!ShouldProceedForAnalytics()) return;
    IntializeFlurry();
    IntializePlatformAnalytics();
}

void QXAnalyticsManager::IntializeFlurry() {
    // The checks go from the outer optional inwards, so nothing absent is dereferenced, and an
    // empty key counts as no key. Returning here skips Flurry alone; IntializeNetworks goes on to
    // the platform's service.
    if (!_adAnalyticsIDS || !_adAnalyticsIDS->_FlurryID || _adAnalyticsIDS->_FlurryID->empty()) {
        QXLogsManager::DebugLog(this, kFlurryIdEmpty);
        return;
    }
    platform::FlurryOptions options;
    options.crashReporting = true;
    options.logEnabled = _DebugMode;
    // The level is set in either mode; whether Flurry logs is governed by logEnabled, which
    // follows the debug flag.
    options.logLevel = platform::FlurryLogLevel::Verbose;
    platform::AnalyticsClients::Flurry().Start(*_adAnalyticsIDS->_FlurryID, options);
}

void QXAnalyticsManager::IntializePlatformAnalytics() {
    platform::PlatformAnalytics& service = platform::AnalyticsClients::Platform();
    service.GameStart();
    service.SetDebugMode(_DebugMode);
}

// The event brings no data with it: the start reads the flags and identifiers from this object, so
// the controller has to write them before raising it.
void QXAnalyticsManager::QXAnalyticsServerController_onPopulateQXAdsParmsCallback() { IntializeNetworks(); }

std::shared_ptr<platform::WebRequest> QXAnalyticsManager::GetAdsJson(std::shared_ptr<platform::WebRequest> request) {
    // A limit of 0 would wait for as long as the server likes.
    const int limit = platform::Application::settings().requestTimeoutMs;
    // A limit of 0 or below is replaced by the default of a fresh Settings. A null request is not
    // sent and comes back as null; otherwise the caller reads the outcome from the same object it
    // passed in.
    if (request) platform::SendBlockingWithIdleWork(*request, limit > 0 ? limit : platform::Settings{}.requestTimeoutMs);
    return request;
}

void QXAnalyticsManager::ReadJsonAdsDataFromFile() {
    const std::optional<std::string> text = platform::Resources::LoadText(QXAnalyticConstants::FILE_PATH_AnalyticData);
    if (text) QXLogsManager::DebugLog(this, "jsonString: " + *text);
    // A missing resource is passed on as empty text instead of ending here, so the controller sets
    // the fields in that case too.
    QXAnalyticsServerController::Instance().populateQXAnalyticsParamsFromFile(text.value_or(std::string()), this);
}

}  // namespace analytics
