#pragma once
// The one component through which the game shows ads. At start-up it has
// the mediation document downloaded and read (AdMediationServerController);
// after a complete read it starts the networks in the order AdMob, Unity
// Ads, Audience Network, cross-promotion, ironSource, loads the first ad of
// every format and the one banner. The game then asks for full-screen ads by
// placeholder: the manager tries the networks the document lists there, in
// order, until one shows, and re-loads that network one second of game time
// later. Rewarded videos hand in a callback, which a network's reward event
// calls.
//
// What it reads: its four configuration fields (set by the document read),
// the network clients' loaded and ready answers and their events (which come
// in a later frame than the call that caused them). What it changes: the
// clients' ad objects, the global audio pause (cleared when a reward is
// earned) and, through the stored callback, the game's reward. What it
// reports: every step through QXLogsManager with this class as the source.
//
// Every public operation first asks the gate (ShouldProceedForAds): with ads
// off it logs "Ads are disabled From Server" and does nothing.
//
// One rewarded show pays at most once: a reward event pays only while a
// rewarded video the manager showed on that network is on screen and has
// not paid yet; any other reward event is logged and pays nothing. While
// that video is on screen a further ShowRewardedVideo is refused with a
// line: it neither replaces the callback nor tries a network. The stored
// callback itself stays, as the game expects, until the next accepted
// ShowRewardedVideo replaces it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdNetworkName.h"
#include "ads/PlaceholderName.h"
#include "ads/QXAdNetworkIDS.h"
#include "ads/QXAdType.h"
#include "platform/adclients/admob.h"
#include "platform/adclients/audience_network.h"
#include "platform/adclients/ironsource.h"
#include "platform/adclients/unity_ads.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/net/web_request.h"

namespace ads {

struct NetworkIdentifier;

class QXAdsManager : public platform::Behaviour, public platform::adclients::unityads::IUnityAdsListener {
public:
    /// Reward callback: `adState` is "incentivized_result_complete" when the
    /// reward is earned (the only way the manager calls it), `adTag`
    /// "QX_rewardedReceiveReward". Callers bind it so that it is safe to
    /// call after their object is gone: it stays stored after it ran.
    using OnRewardedComplete = std::function<void(const std::string& adState, const std::string& adTag)>;

    static constexpr const char* kRewardState = "incentivized_result_complete";
    static constexpr const char* kRewardTag = "QX_rewardedReceiveReward";
    /// The native alert when no listed network has a rewarded video.
    static constexpr const char* kNoRewardedVideo = "Rewarded video not available, Try again later.";

    // ---- Configuration (replaced by a document read) ----------------------
    bool _AllEnabled = false;
    bool _TestMode = false;
    QXAdType _qXAdType;
    QXAdNetworkIDS _qXAdNetworkIDS;

    // ---- State ----------------------------------------------------------------
    /// The game has hidden the banner with hideBanner.
    bool _isDevBannerHide = false;
    /// Reward callback of the latest ShowRewardedVideo that passed the gate.
    OnRewardedComplete tmpOnRewardedComplete;
    std::string UnityAdRewardPlacement = "rewardedVideo";
    std::string UnityAdVideoPlacement = "video";
    std::shared_ptr<platform::adclients::admob::BannerView> bannerView;
    std::shared_ptr<platform::adclients::admob::InterstitialAd> AM_Interstitial;
    std::shared_ptr<platform::adclients::admob::RewardedAd> AM_rewardedAd;
    std::shared_ptr<platform::adclients::audience::AdView> _fbBannerView;
    std::shared_ptr<platform::adclients::audience::InterstitialAd> _fbInterstitialAd;
    bool _isFBInterLoaded = false;
    std::shared_ptr<platform::adclients::audience::RewardedVideoAd> _fbrewardedVideoAd;
    bool _isFBRewardedLoaded = false;

    /// The manager in use: the latest one created, else the first live one
    /// in the loaded scenes (stored and kept across loads). Null when none.
    static QXAdsManager* Instance();

    // ---- What the game calls --------------------------------------------------
    /// Tries the placeholder's interstitial networks in order; nothing is
    /// reported back.
    void ShowInterstitial(PlaceholderName placeholderName);
    /// Tries the placeholder's rewarded networks in order; `rewardedcallback`
    /// replaces the stored one and runs when a network reports the reward.
    /// When every listed network is out of videos, the native alert says so.
    /// Refused, with a line, while a rewarded video it showed is on screen.
    void ShowRewardedVideo(PlaceholderName placeholderName, OnRewardedComplete rewardedcallback);
    void showBanner();
    void hideBanner();
    void destroyBanner();

    /// A per-network show: whether an ad went on screen.
    using NetworkShow = bool (QXAdsManager::*)();
    /// A per-network load of one format.
    using NetworkLoad = void (QXAdsManager::*)();
    /// The interstitial show ShowInterstitial calls for `network`; null for
    /// APPLOVIN and NONE, which it logs as not found and skips.
    static NetworkShow InterstitialShowFor(AdNetworkName network);
    /// The rewarded show ShowRewardedVideo calls for `network`; null for
    /// QXADS, APPLOVIN and NONE, where the list ends without the alert.
    static NetworkShow RewardedShowFor(AdNetworkName network);
    /// Whether the start-up loads a banner of `network` when the banner list
    /// names it first: AdMob, Audience Network and ironSource have one.
    static bool ServesBanner(AdNetworkName network);

    /// Placeholders asked for so far, oldest first, whatever the gate said.
    const std::vector<PlaceholderName>& interstitialRequests() const { return interstitialRequests_; }
    const std::vector<PlaceholderName>& rewardedRequests() const { return rewardedRequests_; }

    // ---- Lifecycle ----------------------------------------------------------------
    /// Registers this manager, keeps its object across loads and sends the
    /// mediation document's request (read in Start).
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    /// Downloads and reads the mediation document (blocking, bounded).
    void Start() override;
    void OnDestroy() override;

    // ---- Start-up and loads -----------------------------------------------------
    bool ShouldProceedForAds();
    void AdMediationServerController_onPopulateQXAdsParmsCallback();
    void IntializeAdnetworks();

    void initializeAdmob();
    void intializeAdmobAppID();
    void intializeAdmobBanner();
    void intializeAdmobInterstitial();
    void RequestAdmobBanner();
    void RequestAdmobInterstitial();
    void RequestAdmobRewardedVideo();

    void intializeUnityAds();
    void RequestUnityInterstitial();
    void RequestUnityRewardedAds();

    void intializeFacebookAds();
    void IntializeFBBanner();
    void LoadFBInterstitial();
    void LoadFBRewardedVideo();

    void intializeQXVrossPromotion();

    void IntializeIronSource();
    void IntializeISBanner();
    void IntializeISInterstitial();
    void IntializeISRewarded();
    void RequestISInterstitial();
    void RequestISRewarded();

    // ---- Download -------------------------------------------------------------------
    /// Sends `www` and waits for it, at most the configured request time
    /// limit (a request still open then is aborted as a network error).
    std::shared_ptr<platform::WebRequest> GetAdsJson(std::shared_ptr<platform::WebRequest> www);
    platform::Routine WaitForRequest(std::shared_ptr<platform::WebRequest> www);
    /// Does nothing: the downloaded document is not kept.
    void SaveAdsDataToFile(const std::string& jsonString);
    /// Reads the built-in copy "AdsData".
    void ReadJsonAdsDataFromFile();

    // ---- Per-network shows (each answers whether an ad went on screen) --------
    bool showAdmobInterstitial();
    bool showAdmobRewardedAds();
    bool ShowUnityInterstitial();
    bool ShowUnityRewardedAds();
    bool ShowQXAdsInterstitial();
    bool ShowFBInterstitial();
    bool ShowFBRewardedVideo();
    bool ShowISInterstitial();
    bool ShowISRewarded();

    platform::Routine RequestInterstitialCR(AdNetworkName adNetworkName);
    platform::Routine RequestRewardedCR(AdNetworkName adNetworkName);

    // ---- Network events ----------------------------------------------------------------
    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(const platform::adclients::admob::AdErrorEventArgs& args);
    void HandleRewardedAdOpening();
    void HandleRewardedAdFailedToShow(const platform::adclients::admob::AdErrorEventArgs& args);
    void HandleUserEarnedReward(const platform::adclients::admob::Reward& args);
    void HandleRewardedAdClosed();

    void OnUnityAdsReady(const std::string& placementId) override;
    void OnUnityAdsDidStart(const std::string& placementId) override;
    void OnUnityAdsDidFinish(const std::string& placementId,
                             platform::adclients::unityads::ShowResult showResult) override;
    void OnUnityAdsDidError(const std::string& message) override;

    void FBInterstitialAdDidLoad();
    void FBInterstitialAdDidFailWithError(const std::string& error);
    /// Disposes of `closed`, the ad that closed (null once its object is
    /// gone: a re-load replaced it while it showed).
    void FBInterstitialAdDidClose(platform::adclients::audience::InterstitialAd* closed);
    void FBRewardedVideoAdDidLoad();
    void FBRewardedVideoAdDidFailWithError(const std::string& error);
    /// As the interstitial's; then pays: closing counts as earning.
    void FBRewardedVideoAdDidClose(platform::adclients::audience::RewardedVideoAd* closed);

    void BannerAdLoadedEvent();
    void BannerAdLoadFailedEvent(const platform::adclients::ironsource::IronSourceError& error);
    void InterstitialAdReadyEvent();
    void InterstitialAdLoadFailedEvent(const platform::adclients::ironsource::IronSourceError& error);
    void RewardedVideoAvailabilityChangedEvent(bool available);
    void RewardedVideoAdRewardedEvent(const platform::adclients::ironsource::IronSourcePlacement& placement);
    void RewardedVideoAdShowFailedEvent(const platform::adclients::ironsource::IronSourceError& error);
    /// Ends the rewarded show in progress (a later reward event pays nothing).
    void RewardedVideoAdClosedEvent();

    void CrossPromoInterstitial__onAdLoaded(const std::string& type);
    void CrossPromoInterstitial__onAdOpening(const std::string& type);
    void CrossPromoInterstitial__onAdClosed(const std::string& type);

private:
    /// Where an identifier is checked: its start-up step, or a show.
    enum class IdCheck { StartUp, Show };
    /// Whether the document gave `id`; when not, logs the line of `check`.
    bool HasIdentifier(const NetworkIdentifier& id, IdCheck check);

    /// How a walk over a placeholder's networks ended, and which one showed.
    struct WaterfallEnd {
        enum Kind { NotListed, Shown, Stopped, UsedUp } kind;
        AdNetworkName network = AdNetworkName::NONE;
    };
    /// Looks `placeholderName` up in `table` and asks its networks, first to
    /// last, the show `showFor` gives, until one shows. A network without
    /// one is logged as not found, then skipped or, with `unservedStops`,
    /// ends the walk. `operation` begins every line ("ShowInterstitial").
    WaterfallEnd WalkWaterfall(const char* operation, const std::optional<std::vector<PlaceHolder>>& table,
                               PlaceholderName placeholderName, NetworkShow (*showFor)(AdNetworkName),
                               bool unservedStops);

    /// The rewarded show in progress, for the one-reward-per-show rule.
    struct RewardedShow {
        bool active = false;
        AdNetworkName network = AdNetworkName::NONE;
        bool paid = false;
    };

    /// Pays the stored callback for a reward event of `network`, once per show.
    void GrantReward(AdNetworkName network);
    void EndRewardedShow(AdNetworkName network);
    void HideBannersForCrossPromo();
    void ShowBannersAfterCrossPromo();
    void UnsubscribeAll();
    /// Runs `load` (when there is one) one second of game time from now.
    platform::Routine LoadAfterASecond(NetworkLoad load);
    /// Audience Network's interstitial and rewarded video start alike:
    /// behind the gate and the check of `id`, a new ad for the configured
    /// placement (behind the test prefix in test mode) replaces `stored`
    /// (dropped, not disposed), registered with this object. False when no
    /// ad was made.
    template <class Ad>
    bool NewFBAd(const NetworkIdentifier& id, std::shared_ptr<Ad>& stored);
    /// Unity Ads' shows: when the placement `ready` is, shows `shown`;
    /// otherwise logs `notAvailable`.
    bool ShowUnityPlacement(const std::string& ready, const std::string& shown, const char* notAvailable);

    static inline platform::Ref<QXAdsManager> _instance;
    std::vector<PlaceholderName> interstitialRequests_;
    std::vector<PlaceholderName> rewardedRequests_;
    RewardedShow rewardedShow_;
    // Subscriptions to process-wide events, dropped when the manager goes.
    bool isSubscribedIS_ = false;
    bool isSubscribedUnity_ = false;
    bool isSubscribedCrossPromo_ = false;
};

}  // namespace ads
