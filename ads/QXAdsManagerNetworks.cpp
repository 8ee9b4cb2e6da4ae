// QXAdsManager: each network's start-up and loads, in the order
// IntializeAdnetworks runs them, and the banners.
#include "ads/QXAdsManager.h"

#include "ads/CrossPromoInterstitial.h"
#include "ads/NetworkIdentifier.h"
#include "ads/QXUtils.h"
#include "ads/TestIdentifiers.h"
#include "analytics/QXLogsManager.h"

namespace ads {
namespace {

using analytics::QXLogsManager;
namespace admob = platform::adclients::admob;
namespace unityads = platform::adclients::unityads;
namespace audience = platform::adclients::audience;
namespace ironsource = platform::adclients::ironsource;
using ironsource::IronSource;
using ironsource::IronSourceEvents;

// AdMob's published test identifiers.
constexpr const char* kAdmobSampleAppId = TestIdentifiers::kAdmobAppId;
constexpr const char* kAdmobSampleBannerId = TestIdentifiers::kAdmobBannerId;
constexpr const char* kAdmobSampleInterstitialId = TestIdentifiers::kAdmobInterstitialId;
constexpr const char* kAdmobSampleRewardedId = TestIdentifiers::kAdmobRewardedId;
/// Where the Audience Network banner goes while a cross-promotion
/// interstitial covers the screen.
constexpr double kOffScreenY = -500;

// Whether the start-up loads `network`'s banner: the first entry of the
// banner list chooses it, and, `whenEnabled` (AdMob, Audience Network),
// only while the banner is enabled. Otherwise logs why not.
bool BannerIsFor(QXAdsManager* manager, AdNetworkName network, bool whenEnabled, const char* notFirst) {
    const QXBannerMediation& banner = manager->_qXAdType._qXBannerMediation;
    // Tested before the list, so a disabled banner logs only that it is disabled, whatever its
    // networks.
    if (whenEnabled && !banner._isEnabled) {
        QXLogsManager::DebugLog(manager, "Banner Ad Disbale");
        return false;
    }
    // The order matters: the list may be absent or empty, and front() is valid only once both are
    // ruled out. With the list {FACEBOOK, ADMOB}, FACEBOOK passes and ADMOB does not, so at most
    // one network's banner starts. Later entries are not used as fallbacks.
    if (!banner._adNetworkName || banner._adNetworkName->empty() || banner._adNetworkName->front() != network) {
        QXLogsManager::DebugLog(manager, notFirst);
        return false;
    }
    return true;
}

// The three bottom positions map to BOTTOM and every other value to TOP, so left and right are
// lost.
audience::AdPosition FacebookPosition(BannerPosition position) {
    switch (position) {
        case BannerPosition::Bottom:
        case BannerPosition::BottomLeft:
        case BannerPosition::BottomRight: return audience::AdPosition::BOTTOM;
        default: return audience::AdPosition::TOP;
    }
}

// The default is the opposite of FacebookPosition's: a value that is neither a top nor a bottom
// position lands at the bottom here, but at the top for Audience Network.
ironsource::IronSourceBannerPosition IronSourcePosition(BannerPosition position) {
    switch (position) {
        case BannerPosition::Top:
        case BannerPosition::TopLeft:
        case BannerPosition::TopRight: return ironsource::IronSourceBannerPosition::TOP;
        default: return ironsource::IronSourceBannerPosition::BOTTOM;
    }
}

// A callback that reaches `handler` of `manager` while the manager lives.
template <class... A>
std::function<void(A...)> WhileAlive(QXAdsManager* manager, void (QXAdsManager::*handler)(A...)) {
    // The argument types are deduced from the handler, so FBRewardedVideoAdDidFailWithError yields
    // a callback taking const std::string&. The ad keeps this callback and may fire it late;
    // testing the reference first keeps the call off a destroyed manager.
    return [self = platform::Ref<QXAdsManager>(manager), handler](A... args) {
        if (self) (self.Get()->*handler)(args...);
    };
}

// An Audience Network ad's close, for `handler` with the ad that closed:
// by then the stored one is usually its re-load, a loaded ad the next show
// needs, so the one to dispose of is this one (null once it is gone).
template <class Ad>
std::function<void()> ClosedWhileAlive(QXAdsManager* manager, void (QXAdsManager::*handler)(Ad*),
                                       const std::shared_ptr<Ad>& ad) {
    // The callback is stored inside the very ad it refers to. A shared_ptr here would make the ad
    // own itself, and it would never be freed; the weak_ptr leaves ownership with the manager.
    return [self = platform::Ref<QXAdsManager>(manager), handler, closed = std::weak_ptr<Ad>(ad)] {
        // The temporary shared_ptr from lock() lives until the whole call expression ends, so the
        // ad cannot be destroyed while the handler is using the raw pointer.
        if (self) (self.Get()->*handler)(closed.lock().get());
    };
}

}  // namespace

// ---- AdMob ------------------------------------------------------------------------

void QXAdsManager::initializeAdmob() {
    // The SDK is initialized before the ads are created and loaded. Permission is asked again
    // before each step, and each step checks its own identifier, so a missing banner ID does not
    // keep the interstitial or the rewarded video from loading.
    if (ShouldProceedForAds()) intializeAdmobAppID();
    if (ShouldProceedForAds()) intializeAdmobBanner();
    if (ShouldProceedForAds()) intializeAdmobInterstitial();
    if (ShouldProceedForAds()) RequestAdmobRewardedVideo();
}

void QXAdsManager::intializeAdmobAppID() {
    // Has to come before the dereference below, which needs the identifier to be present. The
    // other start-up methods follow the same pattern.
    if (!HasIdentifier(ids::kAdmobApp, IdCheck::StartUp)) return;
    // Test mode overwrites the stored identifier itself, not a local copy, so whatever reads
    // _admobAppID afterwards gets the sample one.
    if (_TestMode) _qXAdNetworkIDS._admobAppID = kAdmobSampleAppId;
    admob::MobileAds::Initialize(*_qXAdNetworkIDS._admobAppID);
}

void QXAdsManager::intializeAdmobBanner() {
    if (!BannerIsFor(this, AdNetworkName::ADMOB, true, "Admob Banner Ad not at No.1 in list")) return;
    const QXBannerMediation& banner = _qXAdType._qXBannerMediation;
    if (!HasIdentifier(ids::kAdmobBanner, IdCheck::StartUp)) return;
    if (_TestMode) _qXAdNetworkIDS._admobBannerID = kAdmobSampleBannerId;
    // A record no document has filled has no size; AdMob's standard banner
    // stands in for it.
    const admob::AdSize size = QXUtils::GetAdmobBannerSizeFromQXBannerSize(banner._size).value_or(admob::AdSize::Banner());
    bannerView = std::make_shared<admob::BannerView>(*_qXAdNetworkIDS._admobBannerID, size,
                                                     QXUtils::GetAdmobBannerPosFromQXBannerPos(banner._position));
    // The view must be stored first, because RequestAdmobBanner does nothing while bannerView is
    // null.
    RequestAdmobBanner();
}

void QXAdsManager::intializeAdmobInterstitial() {
    if (!HasIdentifier(ids::kAdmobInterstitial, IdCheck::StartUp)) return;
    if (_TestMode) _qXAdNetworkIDS._admobInterstitialID = kAdmobSampleInterstitialId;
    // This object is kept from show to show: RequestAdmobInterstitial calls LoadAd on it again,
    // where a rewarded video gets a new object for each load.
    AM_Interstitial = std::make_shared<admob::InterstitialAd>(*_qXAdNetworkIDS._admobInterstitialID);
    RequestAdmobInterstitial();
}

void QXAdsManager::RequestAdmobBanner() {
    // bannerView is null before intializeAdmobBanner has succeeded and again after destroyBanner;
    // a request then does nothing.
    if (!ShouldProceedForAds() || !bannerView) return;
    bannerView->LoadAd(admob::AdRequest::Builder().Build());
}

void QXAdsManager::RequestAdmobInterstitial() {
    if (!ShouldProceedForAds() || !AM_Interstitial) return;
    AM_Interstitial->LoadAd(admob::AdRequest::Builder().Build());
}

// Used both at start-up and for each re-load, so it repeats the permission and identifier checks
// for itself.
void QXAdsManager::RequestAdmobRewardedVideo() {
    if (!ShouldProceedForAds()) return;
    if (!HasIdentifier(ids::kAdmobRewarded, IdCheck::StartUp)) return;
    if (_TestMode) _qXAdNetworkIDS._admobRewardedID = kAdmobSampleRewardedId;
    // A new ad for each load starts with no handlers, so the six subscriptions below do not pile
    // up over repeated loads.
    AM_rewardedAd = std::make_shared<admob::RewardedAd>(*_qXAdNetworkIDS._admobRewardedID);
    AM_rewardedAd->OnAdLoaded.Subscribe<&QXAdsManager::HandleRewardedAdLoaded>(this);
    AM_rewardedAd->OnAdFailedToLoad.Subscribe<&QXAdsManager::HandleRewardedAdFailedToLoad>(this);
    AM_rewardedAd->OnAdOpening.Subscribe<&QXAdsManager::HandleRewardedAdOpening>(this);
    AM_rewardedAd->OnAdFailedToShow.Subscribe<&QXAdsManager::HandleRewardedAdFailedToShow>(this);
    AM_rewardedAd->OnUserEarnedReward.Subscribe<&QXAdsManager::HandleUserEarnedReward>(this);
    AM_rewardedAd->OnAdClosed.Subscribe<&QXAdsManager::HandleRewardedAdClosed>(this);
    // Loading comes last, so that the handlers are in place before a loaded or failed event can be
    // raised.
    AM_rewardedAd->LoadAd(admob::AdRequest::Builder().Build());
}

// ---- Unity Ads --------------------------------------------------------------------

void QXAdsManager::intializeUnityAds() {
    if (!ShouldProceedForAds()) return;
    if (!HasIdentifier(ids::kUnityApp, IdCheck::StartUp)) return;
    // Unity Ads takes test mode as a flag, so no identifier is replaced here.
    unityads::Advertisement::Initialize(*_qXAdNetworkIDS._unityAppID, _TestMode);
    // Keeps a repeated start-up from registering the manager as a listener again. The two loads
    // below stay outside the condition and run on each start-up.
    if (!isSubscribedUnity_) {
        unityads::Advertisement::AddListener(this);
        isSubscribedUnity_ = true;
    }
    // ShowUnityInterstitial tests this placement for readiness, although the placement it then
    // shows is the default one.
    unityads::Advertisement::Load(UnityAdVideoPlacement);
    unityads::Advertisement::Load(UnityAdRewardPlacement);
}

void QXAdsManager::RequestUnityInterstitial() { unityads::Advertisement::Load(UnityAdVideoPlacement); }

void QXAdsManager::RequestUnityRewardedAds() {
    if (!ShouldProceedForAds()) return;
    unityads::Advertisement::Load(UnityAdRewardPlacement);
}

// ---- Audience Network ------------------------------------------------------------

void QXAdsManager::intializeFacebookAds() {
    // Each of the three makes its own checks, so a banner that is disabled or not first in the
    // list does not hold back the full-screen ads.
    IntializeFBBanner();
    LoadFBInterstitial();
    LoadFBRewardedVideo();
}

void QXAdsManager::IntializeFBBanner() {
    if (!ShouldProceedForAds()) return;
    if (!BannerIsFor(this, AdNetworkName::FACEBOOK, true, "Facebook Banner Ad not at No.1 in list")) return;
    if (!HasIdentifier(ids::kFBBanner, IdCheck::StartUp)) return;
    if (_TestMode) _qXAdNetworkIDS._fbBannerID = TestIdentifiers::FBTestModePlacement(*_qXAdNetworkIDS._fbBannerID, true);
    if (!audience::AudienceNetworkAds::IsInitialized()) audience::AudienceNetworkAds::Initialize();
    _fbBannerView = std::make_shared<audience::AdView>(*_qXAdNetworkIDS._fbBannerID, audience::AdSize::BANNER_HEIGHT_50);
    _fbBannerView->Register(gameObject());
    const platform::Ref<QXAdsManager> self(this);
    _fbBannerView->AdViewDidLoad = [self] {
        // The view is reached through the manager when the callback runs. Capturing its shared_ptr
        // instead would store it in the view's own callback and keep the view alive for good.
        if (!self || !self->_fbBannerView) return;
        // The banner is put on screen only once it has loaded, at the position configured at that
        // moment and not the one in force when the load began.
        self->_fbBannerView->Show(FacebookPosition(self->_qXAdType._qXBannerMediation._position));
        QXLogsManager::DebugLog(self.Get(), "FBBanner loaded");
    };
    _fbBannerView->AdViewDidFailWithError = [self](const std::string& error) {
        if (self) QXLogsManager::DebugLog(self.Get(), "FBBanner failed to load with error: " + error);
    };
    // Both callbacks are set before the load starts, so neither outcome can be missed.
    _fbBannerView->LoadAd();
}

// The shared first half of both full-screen loads. On false, stored is untouched and any earlier
// ad remains; on true, it holds a new, registered ad that still needs its callbacks and LoadAd.
// Replacing the pointer drops the manager's hold on the earlier ad, whose close callback then
// passes null if nothing else owns it.
template <class Ad>
bool QXAdsManager::NewFBAd(const NetworkIdentifier& id, std::shared_ptr<Ad>& stored) {
    if (!ShouldProceedForAds()) return false;
    if (!HasIdentifier(id, IdCheck::StartUp)) return false;
    // id.field is a pointer to member that picks this ad's identifier from the record. The
    // dereference relies on the HasIdentifier check above.
    const std::string& configured = *(_qXAdNetworkIDS.*id.field);
    // The test placement is built afresh and not written back to the record. This runs on every
    // re-load, and a stored result would be passed through FBTestModePlacement again the next
    // time.
    stored = std::make_shared<Ad>(_TestMode ? TestIdentifiers::FBTestModePlacement(configured, false) : configured);
    stored->Register(gameObject());
    return true;
}

// Runs at start-up, one second of game time after a show, and at once when ShowFBInterstitial
// finds nothing to show. It leaves _isFBInterLoaded alone; the load callback sets that.
void QXAdsManager::LoadFBInterstitial() {
    if (!NewFBAd(ids::kFBInterstitial, _fbInterstitialAd)) return;
    audience::InterstitialAd& ad = *_fbInterstitialAd;
    ad.InterstitialAdDidLoad = WhileAlive(this, &QXAdsManager::FBInterstitialAdDidLoad);
    ad.InterstitialAdDidFailWithError = WhileAlive(this, &QXAdsManager::FBInterstitialAdDidFailWithError);
    // Tied to the ad just created, so when it closes after a re-load, the handler disposes of this
    // ad and not of its successor.
    ad.InterstitialAdDidClose = ClosedWhileAlive(this, &QXAdsManager::FBInterstitialAdDidClose, _fbInterstitialAd);
    ad.LoadAd();
}

// Works as LoadFBInterstitial does, except that this ad's close handler also pays the reward and
// ends the show.
void QXAdsManager::LoadFBRewardedVideo() {
    if (!NewFBAd(ids::kFBRewarded, _fbrewardedVideoAd)) return;
    audience::RewardedVideoAd& ad = *_fbrewardedVideoAd;
    ad.RewardedVideoAdDidLoad = WhileAlive(this, &QXAdsManager::FBRewardedVideoAdDidLoad);
    ad.RewardedVideoAdDidFailWithError = WhileAlive(this, &QXAdsManager::FBRewardedVideoAdDidFailWithError);
    ad.RewardedVideoAdDidClose = ClosedWhileAlive(this, &QXAdsManager::FBRewardedVideoAdDidClose, _fbrewardedVideoAd);
    ad.LoadAd();
}

// ---- Cross-promotion --------------------------------------------------------------

void QXAdsManager::intializeQXVrossPromotion() {
    // The cross-promotion events are static and shared by the whole program, so the manager
    // subscribes once. The flag is set only after the subscriptions, so a call turned away because
    // ads may not proceed leaves a later call free to subscribe.
    if (!ShouldProceedForAds() || isSubscribedCrossPromo_) return;
    CrossPromoInterstitial::_onAdLoaded.Subscribe<&QXAdsManager::CrossPromoInterstitial__onAdLoaded>(this);
    CrossPromoInterstitial::_onAdOpening.Subscribe<&QXAdsManager::CrossPromoInterstitial__onAdOpening>(this);
    CrossPromoInterstitial::_onAdClosed.Subscribe<&QXAdsManager::CrossPromoInterstitial__onAdClosed>(this);
    isSubscribedCrossPromo_ = true;
}

// ---- ironSource -------------------------------------------------------------------

void QXAdsManager::IntializeIronSource() {
    if (!ShouldProceedForAds()) return;
    if (!HasIdentifier(ids::kISApp, IdCheck::StartUp)) return;
    // The agent is initialized before the calls below ask it to load anything.
    IronSource::Agent()->init(*_qXAdNetworkIDS._ISAPPID);
    // ironSource raises its events process-wide: the manager takes them
    // while it lives.
    if (!isSubscribedIS_) {
        // Without the close event, a watched ironSource video would stay recorded as on screen,
        // and ShowRewardedVideo would refuse each later request.
        IronSourceEvents::onRewardedVideoAdClosedEvent.Subscribe<&QXAdsManager::RewardedVideoAdClosedEvent>(this);
        isSubscribedIS_ = true;
    }
    IntializeISBanner();
    IntializeISInterstitial();
    IntializeISRewarded();
}

void QXAdsManager::IntializeISBanner() {
    // ironSource's banner does not ask whether the banner is enabled.
    if (!BannerIsFor(this, AdNetworkName::IRONSOURCE, false, "Iron Source Banner ad not at No.1 in list")) return;
    IronSourceEvents::onBannerAdLoadedEvent.Subscribe<&QXAdsManager::BannerAdLoadedEvent>(this);
    IronSourceEvents::onBannerAdLoadFailedEvent.Subscribe<&QXAdsManager::BannerAdLoadFailedEvent>(this);
    // The size is fixed here: of the banner settings only the position is used, while AdMob's
    // banner also follows the configured size.
    IronSource::Agent()->loadBanner(ironsource::IronSourceBannerSize::BANNER,
                                    IronSourcePosition(_qXAdType._qXBannerMediation._position));
}

void QXAdsManager::IntializeISInterstitial() {
    IronSourceEvents::onInterstitialAdReadyEvent.Subscribe<&QXAdsManager::InterstitialAdReadyEvent>(this);
    IronSourceEvents::onInterstitialAdLoadFailedEvent.Subscribe<&QXAdsManager::InterstitialAdLoadFailedEvent>(this);
    // Requested after both subscriptions, so the result of this first load is reported too.
    IronSource::Agent()->loadInterstitial();
}

// Subscribes without requesting a load, because ironSource fetches rewarded videos by itself once
// it is initialized.
void QXAdsManager::IntializeISRewarded() {
    IronSourceEvents::onRewardedVideoAvailabilityChangedEvent
        .Subscribe<&QXAdsManager::RewardedVideoAvailabilityChangedEvent>(this);
    IronSourceEvents::onRewardedVideoAdRewardedEvent.Subscribe<&QXAdsManager::RewardedVideoAdRewardedEvent>(this);
    IronSourceEvents::onRewardedVideoAdShowFailedEvent.Subscribe<&QXAdsManager::RewardedVideoAdShowFailedEvent>(this);
}

void QXAdsManager::RequestISInterstitial() { IronSource::Agent()->loadInterstitial(); }

// Empty because ironSource refills its rewarded videos itself. RequestRewardedCR still calls it
// through the network table after a show.
void QXAdsManager::RequestISRewarded() {}

// ---- Banners ------------------------------------------------------------------------

bool QXAdsManager::ServesBanner(AdNetworkName network) {
    // intializeAdmobBanner, IntializeFBBanner and IntializeISBanner, each
    // for the network first in the banner list.
    return network == AdNetworkName::ADMOB || network == AdNetworkName::FACEBOOK ||
           network == AdNetworkName::IRONSOURCE;
}

void QXAdsManager::showBanner() {
    if (!ShouldProceedForAds()) return;
    // _isDevBannerHide holds the game's own choice, apart from the temporary hiding around a
    // cross-promotion. Clearing it lets HideBannersForCrossPromo and ShowBannersAfterCrossPromo
    // act again.
    _isDevBannerHide = false;
    if (bannerView) bannerView->Show();
}

void QXAdsManager::hideBanner() {
    if (!ShouldProceedForAds()) return;
    // Recorded even when there is no AdMob view, so a later cross-promotion still knows that the
    // game wants banners hidden.
    _isDevBannerHide = true;
    if (bannerView) bannerView->Hide();
}

void QXAdsManager::destroyBanner() {
    if (!ShouldProceedForAds()) return;
    if (bannerView) {
        bannerView->Destroy();
        // Dropping the pointer after Destroy turns later show, hide and load calls into no-ops
        // through their null checks. Only intializeAdmobBanner creates a new view.
        bannerView.reset();
    }
}

void QXAdsManager::HideBannersForCrossPromo() {
    // Nothing is moved when the game has already hidden the banner. ShowBannersAfterCrossPromo
    // tests the same flag, so the two stay paired.
    if (_isDevBannerHide) return;
    if (bannerView) bannerView->Hide();
    // The Audience Network banner is not hidden but shown again at y = -500, off the screen, so
    // the same view can be moved back later.
    if (_fbBannerView) _fbBannerView->Show(kOffScreenY);
    IronSource::Agent()->hideBanner();
}

void QXAdsManager::ShowBannersAfterCrossPromo() {
    // Without this test, closing a cross-promotion would bring back a banner that the game had
    // hidden with hideBanner.
    if (_isDevBannerHide) return;
    if (bannerView) bannerView->Show();
    // Showing the view at its configured position brings it back from y = -500.
    if (_fbBannerView) _fbBannerView->Show(FacebookPosition(_qXAdType._qXBannerMediation._position));
    IronSource::Agent()->displayBanner();
}

}  // namespace ads
