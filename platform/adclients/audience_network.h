#pragma once
// Facebook Audience Network, as far as the game uses it: the client start,
// a banner ad view, an interstitial and a rewarded video, served by the ad
// sandbox (ad_sandbox.h). Positions are in dp from the top of the screen.
//
// Callbacks are set by assignment, one per kind, and run in a later frame
// on the main thread. An ad registered with a scene object stops calling
// back once that object is destroyed; a disposed ad calls back no more; an
// ad dropped by its owner while on screen still reports its close.
// Interstitials and rewarded videos show once each: Show() answers whether
// the ad went on screen (a disposed, unloaded or already shown ad does not).
#include <functional>
#include <memory>
#include <string>

#include "platform/core/game_object.h"

namespace platform::adclients::audience {

enum class AdSize { BANNER_HEIGHT_50, BANNER_HEIGHT_90, RECTANGLE_HEIGHT_250 };
enum class AdPosition { CUSTOM, TOP, BOTTOM };

class AudienceNetworkAds {
public:
    static void Initialize();
    static bool IsInitialized();
};

namespace detail {
struct AdViewState;
struct FullScreenState;
}  // namespace detail

class AdView {
    std::shared_ptr<detail::AdViewState> state_;

public:
    AdView(std::string placementId, AdSize size);
    ~AdView();
    AdView(const AdView&) = delete;
    AdView& operator=(const AdView&) = delete;

    /// Callbacks are delivered while `object` lives.
    void Register(GameObject* object);
    void LoadAd();
    /// Puts a loaded banner at the top or the bottom.
    bool Show(AdPosition position);
    /// Puts a loaded banner `y` dp below the top edge (negative: above it,
    /// off the screen).
    bool Show(double y);
    void Dispose();
    const std::string& PlacementId() const;

    std::function<void()>& AdViewDidLoad;
    std::function<void(const std::string& error)>& AdViewDidFailWithError;
};

/// What an interstitial and a rewarded video share: a placement loaded and
/// shown once.
class FullScreenAd {
public:
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;

    /// Callbacks are delivered while `object` lives.
    void Register(GameObject* object);
    void LoadAd();
    /// Loaded, and neither shown nor disposed.
    bool IsValid() const;
    bool Show();
    void Dispose();
    const std::string& PlacementId() const;

protected:
    FullScreenAd(std::string placementId, bool rewarded);
    ~FullScreenAd();

    std::shared_ptr<detail::FullScreenState> state_;
};

class InterstitialAd : public FullScreenAd {
public:
    explicit InterstitialAd(std::string placementId);

    std::function<void()>& InterstitialAdDidLoad;
    std::function<void(const std::string& error)>& InterstitialAdDidFailWithError;
    std::function<void()>& InterstitialAdDidClose;
};

class RewardedVideoAd : public FullScreenAd {
public:
    explicit RewardedVideoAd(std::string placementId);

    std::function<void()>& RewardedVideoAdDidLoad;
    std::function<void(const std::string& error)>& RewardedVideoAdDidFailWithError;
    /// The video was watched to its end (before the close).
    std::function<void()>& RewardedVideoAdComplete;
    std::function<void()>& RewardedVideoAdDidClose;
};

}  // namespace platform::adclients::audience
