#pragma once
// ironSource, as far as the game uses it: a process-wide agent started with
// an application key, one banner, interstitials, and rewarded videos that
// the agent keeps loaded by itself (after the start and after every show,
// trying again every few seconds while nothing fills). Served by the ad
// sandbox (ad_sandbox.h).
//
// Events are static and raised in a later frame on the main thread.
// Subscribers are bound to an object (platform::Event), which must
// unsubscribe before it is destroyed.
#include <string>

#include "platform/core/event.h"

namespace platform::adclients::ironsource {

enum class IronSourceBannerSize { BANNER, LARGE, RECTANGLE, SMART };
enum class IronSourceBannerPosition { TOP, BOTTOM };

class IronSourceError {
public:
    IronSourceError() = default;
    IronSourceError(int code, std::string description) : code_(code), description_(std::move(description)) {}
    int getCode() const { return code_; }
    const std::string& getDescription() const { return description_; }

private:
    int code_ = 0;
    std::string description_;
};

struct IronSourcePlacement {
    std::string placementName = "DefaultRewardedVideo";
    std::string rewardName = "Virtual Item";
    int rewardAmount = 1;
};

class IronSourceEvents {
public:
    static inline platform::Event<> onBannerAdLoadedEvent;
    static inline platform::Event<const IronSourceError&> onBannerAdLoadFailedEvent;
    static inline platform::Event<> onInterstitialAdReadyEvent;
    static inline platform::Event<const IronSourceError&> onInterstitialAdLoadFailedEvent;
    static inline platform::Event<> onInterstitialAdOpenedEvent;
    static inline platform::Event<const IronSourceError&> onInterstitialAdShowFailedEvent;
    static inline platform::Event<> onInterstitialAdClosedEvent;
    static inline platform::Event<bool> onRewardedVideoAvailabilityChangedEvent;
    static inline platform::Event<> onRewardedVideoAdOpenedEvent;
    /// The video was watched to its end (before the close).
    static inline platform::Event<const IronSourcePlacement&> onRewardedVideoAdRewardedEvent;
    static inline platform::Event<const IronSourceError&> onRewardedVideoAdShowFailedEvent;
    static inline platform::Event<> onRewardedVideoAdClosedEvent;
};

class IronSource {
public:
    /// Seconds between the agent's own tries to load a rewarded video.
    static constexpr double kRewardedRetrySeconds = 5;

    /// The agent.
    static IronSource* Agent();

    void init(const std::string& appKey);
    bool isInitialized() const;
    const std::string& appKey() const;

    void loadBanner(IronSourceBannerSize size, IronSourceBannerPosition position);
    void hideBanner();
    void displayBanner();
    void destroyBanner();

    void loadInterstitial();
    bool isInterstitialReady() const;
    void showInterstitial();

    bool isRewardedVideoAvailable() const;
    void showRewardedVideo();
};

}  // namespace platform::adclients::ironsource
