#pragma once
// Google AdMob, as far as the game uses it: the application start, a banner
// view, an interstitial and a rewarded ad, served by the ad sandbox
// (ad_sandbox.h). Sizes are in dp.
//
// Ads are loaded with LoadAd and answer through their events, which are
// raised in a later frame on the main thread (never inside the call that
// caused them). An ad object that goes away while it loads hears nothing
// more; one that is on screen reports its show to the end, as the network
// keeps it until then, so its subscribers must outlive it. Destroy() ends
// all reports.
//
// A banner view displays itself as soon as it has loaded, unless Hide() was
// called; Show() and Hide() may be called before it has loaded. An
// interstitial can be loaded again after each show; a rewarded ad shows once
// (make a new one for the next).
#include <memory>
#include <string>

#include "platform/core/event.h"

namespace platform::adclients::admob {

struct AdSize {
    /// dp; a width of 0 spans the screen (the smart banner).
    int width = 320;
    int height = 50;
    static AdSize Banner() { return {320, 50}; }
    static AdSize MediumRectangle() { return {300, 250}; }
    static AdSize IABBanner() { return {468, 60}; }
    static AdSize Leaderboard() { return {728, 90}; }
    static AdSize SmartBanner() { return {0, 50}; }
    bool operator==(const AdSize&) const = default;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

/// Targeting of a request; the sandbox ignores it.
struct AdRequest {
    class Builder {
    public:
        AdRequest Build() const { return {}; }
    };
};

struct AdFailedToLoadEventArgs {
    std::string Message;
};
struct AdErrorEventArgs {
    std::string Message;
};
struct Reward {
    std::string Type;
    double Amount = 0;
};

class MobileAds {
public:
    /// Starts the client for the application `appId`.
    static void Initialize(const std::string& appId);
    static bool IsInitialized();
    static const std::string& AppId();
};

namespace detail {
struct BannerState;
struct InterstitialState;
struct RewardedState;
}  // namespace detail

class BannerView {
    std::shared_ptr<detail::BannerState> state_;

public:
    BannerView(std::string adUnitId, AdSize size, AdPosition position);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    /// Takes the banner off the screen for good.
    void Destroy();

    const std::string& AdUnitId() const;
    AdSize Size() const;
    AdPosition Position() const;
    /// Loaded and not hidden or destroyed: on the screen.
    bool IsVisible() const;

    platform::Event<>& OnAdLoaded;
    platform::Event<const AdFailedToLoadEventArgs&>& OnAdFailedToLoad;
};

class InterstitialAd {
    std::shared_ptr<detail::InterstitialState> state_;

public:
    explicit InterstitialAd(std::string adUnitId);
    ~InterstitialAd();
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    void LoadAd(const AdRequest& request);
    /// A loaded ad that has not been shown yet.
    bool IsLoaded() const;
    /// Shows a loaded ad; does nothing otherwise.
    void Show();
    void Destroy();
    const std::string& AdUnitId() const;

    platform::Event<>& OnAdLoaded;
    platform::Event<const AdFailedToLoadEventArgs&>& OnAdFailedToLoad;
    platform::Event<>& OnAdOpening;
    platform::Event<>& OnAdClosed;
};

class RewardedAd {
    std::shared_ptr<detail::RewardedState> state_;

public:
    explicit RewardedAd(std::string adUnitId);
    ~RewardedAd();
    RewardedAd(const RewardedAd&) = delete;
    RewardedAd& operator=(const RewardedAd&) = delete;

    void LoadAd(const AdRequest& request);
    bool IsLoaded() const;
    /// Shows a loaded ad once; does nothing otherwise.
    void Show();
    const std::string& AdUnitId() const;

    platform::Event<>& OnAdLoaded;
    platform::Event<const AdErrorEventArgs&>& OnAdFailedToLoad;
    platform::Event<>& OnAdOpening;
    platform::Event<const AdErrorEventArgs&>& OnAdFailedToShow;
    /// Raised when the video was watched to its end, before OnAdClosed.
    platform::Event<const Reward&>& OnUserEarnedReward;
    platform::Event<>& OnAdClosed;
};

}  // namespace platform::adclients::admob
