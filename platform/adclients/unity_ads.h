#pragma once
// Unity Ads, as far as the game uses it: a process-wide service, started
// once with a game identifier and a test-mode flag, that loads and shows
// placements by name and reports to its listeners. Served by the ad sandbox
// (ad_sandbox.h): the placement "rewardedVideo" (and any name containing
// "rewarded") is a rewarded video, every other placement an interstitial;
// Show() without a name shows the default placement, "video".
//
// Listeners hear of readiness, starts, finishes and errors in a later frame
// on the main thread. A listener that is a scene object is skipped once it
// is destroyed; others must remove themselves before they go.
#include <string>
#include <vector>

namespace platform::adclients::unityads {

enum class ShowResult { Failed, Skipped, Finished };

/// "Failed", "Skipped" or "Finished".
const char* ShowResultName(ShowResult result);

class IUnityAdsListener {
public:
    virtual ~IUnityAdsListener() = default;
    virtual void OnUnityAdsReady(const std::string& placementId) = 0;
    virtual void OnUnityAdsDidError(const std::string& message) = 0;
    virtual void OnUnityAdsDidStart(const std::string& placementId) = 0;
    virtual void OnUnityAdsDidFinish(const std::string& placementId, ShowResult showResult) = 0;
};

class Advertisement {
public:
    static constexpr const char* kDefaultPlacement = "video";

    static void Initialize(const std::string& gameId, bool testMode);
    static bool isInitialized();
    static bool testMode();
    static const std::string& gameId();

    static void AddListener(IUnityAdsListener* listener);
    static void RemoveListener(IUnityAdsListener* listener);

    /// Loads the placement; readiness (or an error) comes to the listeners.
    static void Load(const std::string& placementId);
    static bool IsReady(const std::string& placementId);
    static bool IsReady() { return IsReady(kDefaultPlacement); }
    /// Shows a ready placement once; an unready one reports an error.
    static void Show(const std::string& placementId);
    static void Show() { Show(kDefaultPlacement); }
};

}  // namespace platform::adclients::unityads
