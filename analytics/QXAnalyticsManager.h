#pragma once
// The one entry point through which the game reports named events to the
// two analytics services (Flurry and the platform's own). Lives on the SDK's
// root object in the boot scene and survives every scene load.
//
// Start-up: when woken it sends the configuration request, and before its
// first frame it has the answer applied (QXAnalyticsServerController, which
// blocks the frame for at most the request time limit, counted from the
// send, so the mediation download beside it costs no extra wait); when the
// configuration switches analytics on, the controller's event starts both
// services here. Then it sends the launch event "GameLaunch-<package id>".
//
// What it reads: the configuration fields below, written only by the
// controller, and the platform's pause, resume and quit notifications
// (window focus lost and regained, quitting), which it reports as
// "OnApplicationPause", "OnApplicationResume" and "OnApplicationQuit".
//
// What it may change: nothing of the game's. It hands every event to both
// services whether or not analytics are on; a service that was not started
// drops it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "analytics/QXAdAnalyticsIDS.h"
#include "analytics/QXAnalyticsEvent.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

namespace platform {
class WebRequest;
}

namespace analytics {

class QXAnalyticsManager : public platform::Behaviour {
public:
    /// Logged when Flurry is to start without a key.
    static constexpr const char* kFlurryIdEmpty = "Flurry Id empty";

    /// Analytics switched on by the configuration.
    bool _AnalyticsEnabled = false;
    /// Echo line per event, and both services' debug mode.
    bool _DebugMode = false;
    /// Service identifiers; absent until the configuration writes them.
    std::optional<QXAdAnalyticsIDS> _adAnalyticsIDS;

    /// The registered manager; when none is, the first live one in the loaded
    /// scenes is registered and kept across loads. Null when there is none.
    static QXAnalyticsManager* Instance();

    /// Registers this manager (replacing any earlier one), keeps its object
    /// across loads, allows LogEvent and sends the configuration request.
    void Awake() override;
    /// Subscribes to the controller's configuration-applied event.
    void OnEnable() override;
    void OnDisable() override;
    /// Waits for the configuration and applies it, then sends the launch
    /// event.
    void Start() override;
    void OnDestroy() override;
    /// "OnApplicationPause" when paused, "OnApplicationResume" when resumed.
    void OnApplicationPause(bool paused) override;
    /// "OnApplicationQuit".
    void OnApplicationQuit() override;

    /// Sends `event` with the number 0 (a numbered name reads "level-0-play";
    /// only numbered names carry the 0 to the services).
    void LogEvent(QXAnalyticsEvent event);
    /// Sends `event` named with the absolute value of `number`, e.g.
    /// "level-3-complete" for -3 or 3. The services keep that value beside
    /// the name, also for names without a number.
    void LogEvent(QXAnalyticsEvent event, int number);
    /// Sends an event by its name. Before the creation step it writes the
    /// error line "LOAD SPLASH SCREEN ANALYTICS NOT WORKING..." and sends
    /// nothing.
    void LogEvent(const std::string& EventName);

    /// The name sent for `event` with `number`; "unrecognized" for a value
    /// outside the enumeration. Names without a number ignore it.
    static std::string getStringFromEventType(QXAnalyticsEvent event, int number);
    /// True for the members whose name is made with the number.
    static bool HasNumber(QXAnalyticsEvent event);

    /// `_AnalyticsEnabled`; when false it first writes "Analytics are
    /// disabled From Server".
    bool ShouldProceedForAnalytics();
    /// Starts both services when analytics are on.
    void IntializeNetworks();
    /// Starts Flurry under `_adAnalyticsIDS._FlurryID`, or writes "Flurry Id
    /// empty" without one.
    void IntializeFlurry();
    /// The platform service's game-start event, then its debug flag.
    void IntializePlatformAnalytics();
    /// Handler of the controller's configuration-applied event.
    void QXAnalyticsServerController_onPopulateQXAdsParmsCallback();

    /// Sends `request` and returns it once it has ended, waiting at most the
    /// request time limit; past it the request ends as a network failure.
    std::shared_ptr<platform::WebRequest> GetAdsJson(std::shared_ptr<platform::WebRequest> request);
    /// Applies the built-in "AnalyticsData" document (all off when it is
    /// missing or not JSON).
    void ReadJsonAdsDataFromFile();

private:
    /// The sending rules of LogEvent; `number` rides along beside the name.
    void Send(const std::string& eventName, std::optional<std::int64_t> number);

    bool isFromAwake = false;
    static inline platform::Ref<QXAnalyticsManager> _instance;
};

}  // namespace analytics
