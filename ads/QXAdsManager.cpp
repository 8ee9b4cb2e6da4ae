#include "ads/QXAdsManager.h"

#include <charconv>

#include "ads/AdMediationServerController.h"
#include "ads/CrossPromoInterstitial.h"
#include "ads/QXConstants.h"
#include "ads/QXUtils.h"
#include "ads/TestIdentifiers.h"
#include "analytics/QXLogsManager.h"
#include "frontend/QXNativeAlertAndroid.h"
#include "platform/app/application.h"
#include "platform/audio/audio.h"
#include "platform/core/debug.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/net/idle_wait.h"
#include "platform/net/web_request_await.h"
#include "platform/resources/resources.h"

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

constexpr const char* kNoRewardedVideo = "Rewarded video not available, Try again later.";

std::string Decimal(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

bool InBannerList(const QXBannerMediation& banner, AdNetworkName network) {
    return banner._adNetworkName && !banner._adNetworkName->empty() && banner._adNetworkName->front() == network;
}

audience::AdPosition FacebookPosition(BannerPosition position) {
    switch (position) {
        case BannerPosition::Bottom:
        case BannerPosition::BottomLeft:
        case BannerPosition::BottomRight: return audience::AdPosition::BOTTOM;
        default: return audience::AdPosition::TOP;
    }
}

ironsource::IronSourceBannerPosition IronSourcePosition(BannerPosition position) {
    switch (position) {
        case BannerPosition::Top:
        case BannerPosition::TopLeft:
        case BannerPosition::TopRight: return ironsource::IronSourceBannerPosition::TOP;
        default: return ironsource::IronSourceBannerPosition::BOTTOM;
    }
}

// The first entry of a table named `name`; null when the table is absent
// (a document that enabled ads without "AdType") or has none.
const PlaceHolder* Lookup(const std::optional<std::vector<PlaceHolder>>& table, PlaceholderName name) {
    if (!table) return nullptr;
    for (const PlaceHolder& entry : *table)
        if (entry._placeholderName == name) return &entry;
    return nullptr;
}

}  // namespace

// ---- Registration and start-up -------------------------------------------------

QXAdsManager* QXAdsManager::Instance() {
    if (!_instance) {
        _instance = platform::FindObjectOfType<QXAdsManager>();
        if (_instance) platform::DontDestroyOnLoad(_instance->gameObject());
    }
    return _instance.Get();
}

void QXAdsManager::Awake() {
    _instance = this;
    platform::DontDestroyOnLoad(gameObject());
    // The request goes out now and is read before the first frame (Start).
    AdMediationServerController::Instance()->BeginDownload(this);
}

void QXAdsManager::OnEnable() {
    AdMediationServerController::onPopulateQXAdsParmsCallback
        .Subscribe<&QXAdsManager::AdMediationServerController_onPopulateQXAdsParmsCallback>(this);
}

void QXAdsManager::OnDisable() {
    AdMediationServerController::onPopulateQXAdsParmsCallback
        .Unsubscribe<&QXAdsManager::AdMediationServerController_onPopulateQXAdsParmsCallback>(this);
}

void QXAdsManager::Start() { AdMediationServerController::Instance()->DownloadAdsData(this); }

void QXAdsManager::OnDestroy() {
    AdMediationServerController::Instance()->ForgetDownload(this);
    UnsubscribeAll();
}

void QXAdsManager::UnsubscribeAll() {
    if (isSubscribedUnity_) unityads::Advertisement::RemoveListener(this);
    if (isSubscribedIS_) {
        IronSourceEvents::onBannerAdLoadedEvent.Unsubscribe<&QXAdsManager::BannerAdLoadedEvent>(this);
        IronSourceEvents::onBannerAdLoadFailedEvent.Unsubscribe<&QXAdsManager::BannerAdLoadFailedEvent>(this);
        IronSourceEvents::onInterstitialAdReadyEvent.Unsubscribe<&QXAdsManager::InterstitialAdReadyEvent>(this);
        IronSourceEvents::onInterstitialAdLoadFailedEvent.Unsubscribe<&QXAdsManager::InterstitialAdLoadFailedEvent>(this);
        IronSourceEvents::onRewardedVideoAvailabilityChangedEvent
            .Unsubscribe<&QXAdsManager::RewardedVideoAvailabilityChangedEvent>(this);
        IronSourceEvents::onRewardedVideoAdRewardedEvent.Unsubscribe<&QXAdsManager::RewardedVideoAdRewardedEvent>(this);
        IronSourceEvents::onRewardedVideoAdShowFailedEvent.Unsubscribe<&QXAdsManager::RewardedVideoAdShowFailedEvent>(this);
        IronSourceEvents::onRewardedVideoAdClosedEvent.Unsubscribe<&QXAdsManager::RewardedVideoAdClosedEvent>(this);
    }
    if (isSubscribedCrossPromo_) {
        CrossPromoInterstitial::_onAdLoaded.Unsubscribe<&QXAdsManager::CrossPromoInterstitial__onAdLoaded>(this);
        CrossPromoInterstitial::_onAdOpening.Unsubscribe<&QXAdsManager::CrossPromoInterstitial__onAdOpening>(this);
        CrossPromoInterstitial::_onAdClosed.Unsubscribe<&QXAdsManager::CrossPromoInterstitial__onAdClosed>(this);
    }
    isSubscribedUnity_ = isSubscribedIS_ = isSubscribedCrossPromo_ = false;
}

bool QXAdsManager::ShouldProceedForAds() {
    if (_AllEnabled) return true;
    QXLogsManager::DebugLog(this, "Ads are disabled From Server");
    return false;
}

void QXAdsManager::AdMediationServerController_onPopulateQXAdsParmsCallback() { IntializeAdnetworks(); }

void QXAdsManager::IntializeAdnetworks() {
    QXAdsManager* manager = Instance();
    if (!manager || !manager->_AllEnabled) return;
    initializeAdmob();
    intializeUnityAds();
    intializeFacebookAds();
    intializeQXVrossPromotion();
    IntializeIronSource();
}

// ---- Download -------------------------------------------------------------------

std::shared_ptr<platform::WebRequest> QXAdsManager::GetAdsJson(std::shared_ptr<platform::WebRequest> www) {
    StartCoroutine(WaitForRequest(www));
    // The wait blocks the frame, as the document must be read before the
    // first one; the configured request time limit bounds it, counted from
    // the send (in Awake). Idle work fills it.
    const int limit = platform::Application::settings().requestTimeoutMs;
    platform::SendBlockingWithIdleWork(*www, limit > 0 ? limit : platform::Settings{}.requestTimeoutMs);
    return www;
}

platform::Routine QXAdsManager::WaitForRequest(std::shared_ptr<platform::WebRequest> www) {
    www->Send();
    co_await www;
}

void QXAdsManager::SaveAdsDataToFile(const std::string& /*jsonString*/) {}

void QXAdsManager::ReadJsonAdsDataFromFile() {
    const std::optional<std::string> text = platform::Resources::LoadText(QXConstants::FILE_PATH_ADSDATA);
    if (!text) {
        QXLogsManager::DebugLogError(this, "The built-in AdsData is missing; ads stay off");
        AdMediationServerController::Instance()->populateQXAdsParamsFromFile("", this);
        return;
    }
    QXLogsManager::DebugLog(this, "jsonString: " + *text);
    AdMediationServerController::Instance()->populateQXAdsParamsFromFile(*text, this);
}

// ---- AdMob ------------------------------------------------------------------------

void QXAdsManager::initializeAdmob() {
    if (ShouldProceedForAds()) intializeAdmobAppID();
    if (ShouldProceedForAds()) intializeAdmobBanner();
    if (ShouldProceedForAds()) intializeAdmobInterstitial();
    if (ShouldProceedForAds()) RequestAdmobRewardedVideo();
}

void QXAdsManager::intializeAdmobAppID() {
    if (IsMissing(_qXAdNetworkIDS._admobAppID)) {
        QXLogsManager::DebugLog(this, "Admob App Id empty");
        return;
    }
    if (_TestMode) _qXAdNetworkIDS._admobAppID = kAdmobSampleAppId;
    admob::MobileAds::Initialize(*_qXAdNetworkIDS._admobAppID);
}

void QXAdsManager::intializeAdmobBanner() {
    const QXBannerMediation& banner = _qXAdType._qXBannerMediation;
    if (!banner._isEnabled) {
        QXLogsManager::DebugLog(this, "Banner Ad Disbale");
        return;
    }
    if (!InBannerList(banner, AdNetworkName::ADMOB)) {
        QXLogsManager::DebugLog(this, "Admob Banner Ad not at No.1 in list");
        return;
    }
    if (IsMissing(_qXAdNetworkIDS._admobBannerID)) {
        QXLogsManager::DebugLog(this, "AdmobBanner Id empty");
        return;
    }
    if (_TestMode) _qXAdNetworkIDS._admobBannerID = kAdmobSampleBannerId;
    // A record no document has filled has no size; AdMob's standard banner
    // stands in for it.
    const admob::AdSize size = QXUtils::GetAdmobBannerSizeFromQXBannerSize(banner._size).value_or(admob::AdSize::Banner());
    bannerView = std::make_shared<admob::BannerView>(*_qXAdNetworkIDS._admobBannerID, size,
                                                     QXUtils::GetAdmobBannerPosFromQXBannerPos(banner._position));
    RequestAdmobBanner();
}

void QXAdsManager::intializeAdmobInterstitial() {
    if (IsMissing(_qXAdNetworkIDS._admobInterstitialID)) {
        QXLogsManager::DebugLog(this, "AdmobInterstitial ID Empty");
        return;
    }
    if (_TestMode) _qXAdNetworkIDS._admobInterstitialID = kAdmobSampleInterstitialId;
    AM_Interstitial = std::make_shared<admob::InterstitialAd>(*_qXAdNetworkIDS._admobInterstitialID);
    RequestAdmobInterstitial();
}

void QXAdsManager::RequestAdmobBanner() {
    if (!ShouldProceedForAds() || !bannerView) return;
    bannerView->LoadAd(admob::AdRequest::Builder().Build());
}

void QXAdsManager::RequestAdmobInterstitial() {
    if (!ShouldProceedForAds() || !AM_Interstitial) return;
    AM_Interstitial->LoadAd(admob::AdRequest::Builder().Build());
}

void QXAdsManager::RequestAdmobRewardedVideo() {
    if (!ShouldProceedForAds()) return;
    if (IsMissing(_qXAdNetworkIDS._admobRewardedID)) {
        QXLogsManager::DebugLog(this, "Admob Rewarded ID Empty");
        return;
    }
    if (_TestMode) _qXAdNetworkIDS._admobRewardedID = kAdmobSampleRewardedId;
    AM_rewardedAd = std::make_shared<admob::RewardedAd>(*_qXAdNetworkIDS._admobRewardedID);
    AM_rewardedAd->OnAdLoaded.Subscribe<&QXAdsManager::HandleRewardedAdLoaded>(this);
    AM_rewardedAd->OnAdFailedToLoad.Subscribe<&QXAdsManager::HandleRewardedAdFailedToLoad>(this);
    AM_rewardedAd->OnAdOpening.Subscribe<&QXAdsManager::HandleRewardedAdOpening>(this);
    AM_rewardedAd->OnAdFailedToShow.Subscribe<&QXAdsManager::HandleRewardedAdFailedToShow>(this);
    AM_rewardedAd->OnUserEarnedReward.Subscribe<&QXAdsManager::HandleUserEarnedReward>(this);
    AM_rewardedAd->OnAdClosed.Subscribe<&QXAdsManager::HandleRewardedAdClosed>(this);
    AM_rewardedAd->LoadAd(admob::AdRequest::Builder().Build());
}

// ---- Unity Ads --------------------------------------------------------------------

void QXAdsManager::intializeUnityAds() {
    if (!ShouldProceedForAds()) return;
    if (IsMissing(_qXAdNetworkIDS._unityAppID)) {
        QXLogsManager::DebugLog(this, "Unity Ads ID Empty");
        return;
    }
    unityads::Advertisement::Initialize(*_qXAdNetworkIDS._unityAppID, _TestMode);
    if (!isSubscribedUnity_) {
        unityads::Advertisement::AddListener(this);
        isSubscribedUnity_ = true;
    }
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
    IntializeFBBanner();
    LoadFBInterstitial();
    LoadFBRewardedVideo();
}

void QXAdsManager::IntializeFBBanner() {
    if (!ShouldProceedForAds()) return;
    const QXBannerMediation& banner = _qXAdType._qXBannerMediation;
    if (!banner._isEnabled) {
        QXLogsManager::DebugLog(this, "Banner Ad Disbale");
        return;
    }
    if (!InBannerList(banner, AdNetworkName::FACEBOOK)) {
        QXLogsManager::DebugLog(this, "Facebook Banner Ad not at No.1 in list");
        return;
    }
    if (IsMissing(_qXAdNetworkIDS._fbBannerID)) {
        QXLogsManager::DebugLog(this, "Facebook Banner Id empty");
        return;
    }
    if (_TestMode) _qXAdNetworkIDS._fbBannerID = TestIdentifiers::FBTestModePlacement(*_qXAdNetworkIDS._fbBannerID, true);
    if (!audience::AudienceNetworkAds::IsInitialized()) audience::AudienceNetworkAds::Initialize();
    _fbBannerView = std::make_shared<audience::AdView>(*_qXAdNetworkIDS._fbBannerID, audience::AdSize::BANNER_HEIGHT_50);
    _fbBannerView->Register(gameObject());
    const platform::Ref<QXAdsManager> self(this);
    _fbBannerView->AdViewDidLoad = [self] {
        if (!self || !self->_fbBannerView) return;
        self->_fbBannerView->Show(FacebookPosition(self->_qXAdType._qXBannerMediation._position));
        QXLogsManager::DebugLog(self.Get(), "FBBanner loaded");
    };
    _fbBannerView->AdViewDidFailWithError = [self](const std::string& error) {
        if (self) QXLogsManager::DebugLog(self.Get(), "FBBanner failed to load with error: " + error);
    };
    _fbBannerView->LoadAd();
}

void QXAdsManager::LoadFBInterstitial() {
    if (!ShouldProceedForAds()) return;
    if (IsMissing(_qXAdNetworkIDS._fbInterID)) {
        QXLogsManager::DebugLog(this, "Facebook Interstitial Id empty");
        return;
    }
    const std::string placement =
        _TestMode ? TestIdentifiers::FBTestModePlacement(*_qXAdNetworkIDS._fbInterID, false) : *_qXAdNetworkIDS._fbInterID;
    _fbInterstitialAd = std::make_shared<audience::InterstitialAd>(placement);
    _fbInterstitialAd->Register(gameObject());
    const platform::Ref<QXAdsManager> self(this);
    _fbInterstitialAd->InterstitialAdDidLoad = [self] {
        if (self) self->FBInterstitialAdDidLoad();
    };
    _fbInterstitialAd->InterstitialAdDidFailWithError = [self](const std::string& error) {
        if (self) self->FBInterstitialAdDidFailWithError(error);
    };
    // The close disposes of the ad that closed: by then the stored one is
    // usually its re-load, a loaded ad the next show needs.
    _fbInterstitialAd->InterstitialAdDidClose = [self, closed = std::weak_ptr(_fbInterstitialAd)] {
        if (self) self->FBInterstitialAdDidClose(closed.lock().get());
    };
    _fbInterstitialAd->LoadAd();
}

void QXAdsManager::LoadFBRewardedVideo() {
    if (!ShouldProceedForAds()) return;
    if (IsMissing(_qXAdNetworkIDS._fbRewardedID)) {
        QXLogsManager::DebugLog(this, "Facebook Rewarded Id empty");
        return;
    }
    const std::string placement = _TestMode ? TestIdentifiers::FBTestModePlacement(*_qXAdNetworkIDS._fbRewardedID, false)
                                            : *_qXAdNetworkIDS._fbRewardedID;
    _fbrewardedVideoAd = std::make_shared<audience::RewardedVideoAd>(placement);
    _fbrewardedVideoAd->Register(gameObject());
    const platform::Ref<QXAdsManager> self(this);
    _fbrewardedVideoAd->RewardedVideoAdDidLoad = [self] {
        if (self) self->FBRewardedVideoAdDidLoad();
    };
    _fbrewardedVideoAd->RewardedVideoAdDidFailWithError = [self](const std::string& error) {
        if (self) self->FBRewardedVideoAdDidFailWithError(error);
    };
    _fbrewardedVideoAd->RewardedVideoAdDidClose = [self, closed = std::weak_ptr(_fbrewardedVideoAd)] {
        if (self) self->FBRewardedVideoAdDidClose(closed.lock().get());
    };
    _fbrewardedVideoAd->LoadAd();
}

// ---- Cross-promotion --------------------------------------------------------------

void QXAdsManager::intializeQXVrossPromotion() {
    if (!ShouldProceedForAds() || isSubscribedCrossPromo_) return;
    CrossPromoInterstitial::_onAdLoaded.Subscribe<&QXAdsManager::CrossPromoInterstitial__onAdLoaded>(this);
    CrossPromoInterstitial::_onAdOpening.Subscribe<&QXAdsManager::CrossPromoInterstitial__onAdOpening>(this);
    CrossPromoInterstitial::_onAdClosed.Subscribe<&QXAdsManager::CrossPromoInterstitial__onAdClosed>(this);
    isSubscribedCrossPromo_ = true;
}

// ---- ironSource -------------------------------------------------------------------

void QXAdsManager::IntializeIronSource() {
    if (!ShouldProceedForAds()) return;
    if (IsMissing(_qXAdNetworkIDS._ISAPPID)) {
        QXLogsManager::DebugLog(this, "Iron Source App Id empty");
        return;
    }
    IronSource::Agent()->init(*_qXAdNetworkIDS._ISAPPID);
    // ironSource raises its events process-wide: the manager takes them
    // while it lives.
    if (!isSubscribedIS_) {
        IronSourceEvents::onRewardedVideoAdClosedEvent.Subscribe<&QXAdsManager::RewardedVideoAdClosedEvent>(this);
        isSubscribedIS_ = true;
    }
    IntializeISBanner();
    IntializeISInterstitial();
    IntializeISRewarded();
}

void QXAdsManager::IntializeISBanner() {
    if (!InBannerList(_qXAdType._qXBannerMediation, AdNetworkName::IRONSOURCE)) {
        QXLogsManager::DebugLog(this, "Iron Source Banner ad not at No.1 in list");
        return;
    }
    IronSourceEvents::onBannerAdLoadedEvent.Subscribe<&QXAdsManager::BannerAdLoadedEvent>(this);
    IronSourceEvents::onBannerAdLoadFailedEvent.Subscribe<&QXAdsManager::BannerAdLoadFailedEvent>(this);
    IronSource::Agent()->loadBanner(ironsource::IronSourceBannerSize::BANNER,
                                    IronSourcePosition(_qXAdType._qXBannerMediation._position));
}

void QXAdsManager::IntializeISInterstitial() {
    IronSourceEvents::onInterstitialAdReadyEvent.Subscribe<&QXAdsManager::InterstitialAdReadyEvent>(this);
    IronSourceEvents::onInterstitialAdLoadFailedEvent.Subscribe<&QXAdsManager::InterstitialAdLoadFailedEvent>(this);
    IronSource::Agent()->loadInterstitial();
}

void QXAdsManager::IntializeISRewarded() {
    IronSourceEvents::onRewardedVideoAvailabilityChangedEvent
        .Subscribe<&QXAdsManager::RewardedVideoAvailabilityChangedEvent>(this);
    IronSourceEvents::onRewardedVideoAdRewardedEvent.Subscribe<&QXAdsManager::RewardedVideoAdRewardedEvent>(this);
    IronSourceEvents::onRewardedVideoAdShowFailedEvent.Subscribe<&QXAdsManager::RewardedVideoAdShowFailedEvent>(this);
}

void QXAdsManager::RequestISInterstitial() { IronSource::Agent()->loadInterstitial(); }

void QXAdsManager::RequestISRewarded() {}

// ---- Banners ------------------------------------------------------------------------

void QXAdsManager::showBanner() {
    if (!ShouldProceedForAds()) return;
    _isDevBannerHide = false;
    if (bannerView) bannerView->Show();
}

void QXAdsManager::hideBanner() {
    if (!ShouldProceedForAds()) return;
    _isDevBannerHide = true;
    if (bannerView) bannerView->Hide();
}

void QXAdsManager::destroyBanner() {
    if (!ShouldProceedForAds()) return;
    if (bannerView) {
        bannerView->Destroy();
        bannerView.reset();
    }
}

void QXAdsManager::HideBannersForCrossPromo() {
    if (_isDevBannerHide) return;
    if (bannerView) bannerView->Hide();
    if (_fbBannerView) _fbBannerView->Show(kOffScreenY);
    IronSource::Agent()->hideBanner();
}

void QXAdsManager::ShowBannersAfterCrossPromo() {
    if (_isDevBannerHide) return;
    if (bannerView) bannerView->Show();
    if (_fbBannerView) _fbBannerView->Show(FacebookPosition(_qXAdType._qXBannerMediation._position));
    IronSource::Agent()->displayBanner();
}

// ---- Waterfalls ---------------------------------------------------------------------

QXAdsManager::NetworkShow QXAdsManager::InterstitialShowFor(AdNetworkName network) {
    switch (network) {
        case AdNetworkName::ADMOB: return &QXAdsManager::showAdmobInterstitial;
        case AdNetworkName::UNITY: return &QXAdsManager::ShowUnityInterstitial;
        case AdNetworkName::QXADS: return &QXAdsManager::ShowQXAdsInterstitial;
        case AdNetworkName::FACEBOOK: return &QXAdsManager::ShowFBInterstitial;
        case AdNetworkName::IRONSOURCE: return &QXAdsManager::ShowISInterstitial;
        default: return nullptr;
    }
}

QXAdsManager::NetworkShow QXAdsManager::RewardedShowFor(AdNetworkName network) {
    switch (network) {
        case AdNetworkName::ADMOB: return &QXAdsManager::showAdmobRewardedAds;
        case AdNetworkName::UNITY: return &QXAdsManager::ShowUnityRewardedAds;
        case AdNetworkName::FACEBOOK: return &QXAdsManager::ShowFBRewardedVideo;
        case AdNetworkName::IRONSOURCE: return &QXAdsManager::ShowISRewarded;
        default: return nullptr;
    }
}

bool QXAdsManager::ServesBanner(AdNetworkName network) {
    // intializeAdmobBanner, IntializeFBBanner and IntializeISBanner, each
    // for the network first in the banner list.
    return network == AdNetworkName::ADMOB || network == AdNetworkName::FACEBOOK ||
           network == AdNetworkName::IRONSOURCE;
}

void QXAdsManager::ShowInterstitial(PlaceholderName placeholderName) {
    interstitialRequests_.push_back(placeholderName);
    if (!ShouldProceedForAds()) return;
    const std::string placeholder = EnumName(placeholderName);
    const PlaceHolder* entry = Lookup(_qXAdType._qXInterstitialMediation._placeHolder, placeholderName);
    if (!entry) {
        QXLogsManager::DebugLog(this, "ShowInterstitial(): PlaceholderName " + placeholder +
                                          " Not Found Write in Json Server File or in Code");
        return;
    }
    QXLogsManager::DebugLog(this, "ShowInterstitial(): PlaceholderName " + placeholder + " Found");
    // A copy: a show may lead to a new document read in some later frame,
    // never in this call, but the table must not move under the loop.
    const std::vector<AdNetworkName> networks = entry->_adNetworkName.value_or(std::vector<AdNetworkName>{});
    for (AdNetworkName network : networks) {
        const NetworkShow show = InterstitialShowFor(network);
        if (!show) {
            QXLogsManager::DebugLog(this, std::string("ShowInterstitial(): Adnetwork ") + EnumName(network) +
                                              " Not Found Write in Json Server File or in Code");
            continue;
        }
        QXLogsManager::DebugLog(this, std::string("ShowInterstitial(): Adnetwork ") + EnumName(network) + " Found");
        if ((this->*show)()) {
            if (network != AdNetworkName::QXADS) StartCoroutine(RequestInterstitialCR(network));
            return;
        }
    }
}

void QXAdsManager::ShowRewardedVideo(PlaceholderName placeholderName, OnRewardedComplete rewardedcallback) {
    rewardedRequests_.push_back(placeholderName);
    if (!ShouldProceedForAds()) return;
    const std::string placeholder = EnumName(placeholderName);
    // A second request while a video plays (a double press, a key under the
    // ad) must neither take the reward's callback nor track a show of its
    // own in place of the one on screen: that video pays when it ends.
    if (rewardedShow_.active) {
        QXLogsManager::DebugLog(this, "ShowRewardedVideo(): PlaceholderName " + placeholder +
                                          " refused: a rewarded video of " + EnumName(rewardedShow_.network) +
                                          " is still on screen");
        return;
    }
    tmpOnRewardedComplete = std::move(rewardedcallback);
    const PlaceHolder* entry = Lookup(_qXAdType._qXRewardedMediation._placeHolder, placeholderName);
    if (!entry) {
        QXLogsManager::DebugLog(this, "ShowRewardedVideo(): PlaceholderName " + placeholder +
                                          " Not Found Write in Json Server File or in Code");
        return;
    }
    QXLogsManager::DebugLog(this, "ShowRewardedVideo(): PlaceholderName " + placeholder + " Found");
    const std::vector<AdNetworkName> networks = entry->_adNetworkName.value_or(std::vector<AdNetworkName>{});
    for (AdNetworkName network : networks) {
        const NetworkShow show = RewardedShowFor(network);
        if (!show) {
            QXLogsManager::DebugLog(this, std::string("ShowRewardedVideo(): Adnetwork ") + EnumName(network) +
                                              " Not Found Write in Json Server File or in Code");
            return;
        }
        QXLogsManager::DebugLog(this, std::string("ShowRewardedVideo(): Adnetwork ") + EnumName(network) + " Found");
        if ((this->*show)()) {
            rewardedShow_ = {true, network, false};
            StartCoroutine(RequestRewardedCR(network));
            return;
        }
    }
    frontend::QXNativeAlertAndroid::showAlertBox(kNoRewardedVideo);
}

// ---- Per-network shows --------------------------------------------------------------

bool QXAdsManager::showAdmobInterstitial() {
    if (!ShouldProceedForAds()) return false;
    if (IsMissing(_qXAdNetworkIDS._admobInterstitialID)) {
        QXLogsManager::DebugLog(this, "AdmobInterstitial ID Empty");
        return false;
    }
    if (AM_Interstitial && AM_Interstitial->IsLoaded()) {
        AM_Interstitial->Show();
        return true;
    }
    return false;
}

bool QXAdsManager::showAdmobRewardedAds() {
    if (!ShouldProceedForAds()) return false;
    if (IsMissing(_qXAdNetworkIDS._admobRewardedID)) {
        QXLogsManager::DebugLog(this, "AdmobRewarded ID Empty");
        return false;
    }
    if (AM_rewardedAd && AM_rewardedAd->IsLoaded()) {
        AM_rewardedAd->Show();
        return true;
    }
    return false;
}

bool QXAdsManager::ShowUnityInterstitial() {
    if (!ShouldProceedForAds()) return false;
    if (IsMissing(_qXAdNetworkIDS._unityAppID)) {
        QXLogsManager::DebugLog(this, "Unity Ads ID Empty");
        return false;
    }
    if (unityads::Advertisement::IsReady(UnityAdVideoPlacement)) {
        unityads::Advertisement::Show();
        return true;
    }
    QXLogsManager::DebugLog(this, "Unity Ad not available");
    return false;
}

bool QXAdsManager::ShowUnityRewardedAds() {
    if (!ShouldProceedForAds()) return false;
    if (IsMissing(_qXAdNetworkIDS._unityAppID)) {
        QXLogsManager::DebugLog(this, "Unity Ads ID Empty");
        return false;
    }
    if (unityads::Advertisement::IsReady(UnityAdRewardPlacement)) {
        unityads::Advertisement::Show(UnityAdRewardPlacement);
        return true;
    }
    QXLogsManager::DebugLog(this, "Unity Rewarded Ad not available");
    return false;
}

bool QXAdsManager::ShowQXAdsInterstitial() {
    if (!ShouldProceedForAds()) return false;
    CrossPromoInterstitial* crossPromo = CrossPromoInterstitial::Instance.Get();
    if (!crossPromo || !crossPromo->_isLoaded) {
        QXLogsManager::DebugLog(this, "QXAd Ad not available");
        return false;
    }
    HideBannersForCrossPromo();
    crossPromo->showInterstitial();
    return true;
}

bool QXAdsManager::ShowFBInterstitial() {
    // Only an ad that went on screen counts as shown (a disposed one does
    // not, whatever its loaded flag said).
    if (_isFBInterLoaded && _fbInterstitialAd && _fbInterstitialAd->Show()) {
        _isFBInterLoaded = false;
        return true;
    }
    _isFBInterLoaded = false;
    QXLogsManager::DebugLog(this, "FB Interstitial Ad not available. Requesting ad again ....");
    LoadFBInterstitial();
    return false;
}

bool QXAdsManager::ShowFBRewardedVideo() {
    if (_isFBRewardedLoaded && _fbrewardedVideoAd && _fbrewardedVideoAd->Show()) {
        _isFBRewardedLoaded = false;
        return true;
    }
    _isFBRewardedLoaded = false;
    platform::Debug::Log("FB Rewarded Ad not available. Requesting ad again ....");
    LoadFBRewardedVideo();
    return false;
}

bool QXAdsManager::ShowISInterstitial() {
    if (IronSource::Agent()->isInterstitialReady()) {
        IronSource::Agent()->showInterstitial();
        return true;
    }
    QXLogsManager::DebugLog(this, "Iron source Interstitial Ad Not Ready. Requesting again ...");
    RequestISInterstitial();
    return false;
}

bool QXAdsManager::ShowISRewarded() {
    if (IronSource::Agent()->isRewardedVideoAvailable()) {
        IronSource::Agent()->showRewardedVideo();
        return true;
    }
    QXLogsManager::DebugLog(this, "Iron Spurce Rewarded Not available. Requesting again....");
    return false;
}

// ---- Re-loads -----------------------------------------------------------------------

platform::Routine QXAdsManager::RequestInterstitialCR(AdNetworkName adNetworkName) {
    co_await platform::WaitForSeconds{1};
    switch (adNetworkName) {
        case AdNetworkName::ADMOB: RequestAdmobInterstitial(); break;
        case AdNetworkName::UNITY: RequestUnityInterstitial(); break;
        case AdNetworkName::FACEBOOK: LoadFBInterstitial(); break;
        case AdNetworkName::IRONSOURCE: RequestISInterstitial(); break;
        default: break;
    }
}

platform::Routine QXAdsManager::RequestRewardedCR(AdNetworkName adNetworkName) {
    co_await platform::WaitForSeconds{1};
    switch (adNetworkName) {
        case AdNetworkName::ADMOB: RequestAdmobRewardedVideo(); break;
        case AdNetworkName::UNITY: RequestUnityRewardedAds(); break;
        case AdNetworkName::FACEBOOK: LoadFBRewardedVideo(); break;
        case AdNetworkName::IRONSOURCE: RequestISRewarded(); break;
        default: break;
    }
}

// ---- Rewards --------------------------------------------------------------------------

void QXAdsManager::GrantReward(AdNetworkName network) {
    if (!rewardedShow_.active || rewardedShow_.network != network) {
        QXLogsManager::DebugLog(this, std::string("Reward ignored: no rewarded video of ") + EnumName(network) +
                                          " is on screen");
        return;
    }
    if (rewardedShow_.paid) {
        QXLogsManager::DebugLog(this, "Reward ignored: this rewarded video has already paid its reward");
        return;
    }
    rewardedShow_.paid = true;
    if (tmpOnRewardedComplete) {
        // A copy runs: the callback may ask for the next video.
        const OnRewardedComplete callback = tmpOnRewardedComplete;
        callback(kRewardState, kRewardTag);
    }
}

void QXAdsManager::EndRewardedShow(AdNetworkName network) {
    if (rewardedShow_.network == network) rewardedShow_.active = false;
}

// ---- AdMob rewarded events ------------------------------------------------------------

void QXAdsManager::HandleRewardedAdLoaded() { QXLogsManager::DebugLog(this, "HandleRewardedAdLoaded event received"); }

void QXAdsManager::HandleRewardedAdFailedToLoad(const admob::AdErrorEventArgs& args) {
    QXLogsManager::DebugLog(this, "HandleRewardedAdFailedToLoad event received with message: " + args.Message);
}

void QXAdsManager::HandleRewardedAdOpening() { QXLogsManager::DebugLog(this, "HandleRewardedAdOpening event received"); }

void QXAdsManager::HandleRewardedAdFailedToShow(const admob::AdErrorEventArgs& args) {
    QXLogsManager::DebugLog(this, "HandleRewardedAdFailedToShow event received with message: " + args.Message);
    EndRewardedShow(AdNetworkName::ADMOB);
}

void QXAdsManager::HandleUserEarnedReward(const admob::Reward& args) {
    QXLogsManager::DebugLog(this, "HandleRewardedAdRewarded event received for " + Decimal(args.Amount) + " " + args.Type);
    platform::AudioListener::SetPause(false);
    GrantReward(AdNetworkName::ADMOB);
}

void QXAdsManager::HandleRewardedAdClosed() {
    QXLogsManager::DebugLog(this, "HandleRewardedAdClosed event received");
    EndRewardedShow(AdNetworkName::ADMOB);
    StartCoroutine(RequestRewardedCR(AdNetworkName::ADMOB));
}

// ---- Unity Ads listener ------------------------------------------------------------------

void QXAdsManager::OnUnityAdsReady(const std::string& placementId) {
    QXLogsManager::DebugLog(this, "Unity ads: OnUnityAdsReady " + placementId);
}

void QXAdsManager::OnUnityAdsDidStart(const std::string& /*placementId*/) {}

void QXAdsManager::OnUnityAdsDidFinish(const std::string& placementId, unityads::ShowResult showResult) {
    QXLogsManager::DebugLog(this, "Unity Ads: OnUnityAdsDidFinish() " + placementId + unityads::ShowResultName(showResult));
    if (showResult == unityads::ShowResult::Finished) {
        platform::AudioListener::SetPause(false);
        if (placementId == UnityAdRewardPlacement) GrantReward(AdNetworkName::UNITY);
    }
    if (placementId == UnityAdRewardPlacement) EndRewardedShow(AdNetworkName::UNITY);
}

void QXAdsManager::OnUnityAdsDidError(const std::string& message) {
    QXLogsManager::DebugLogError(this, "Unity ads: OnUnityAdsDidError " + message);
}

// ---- Audience Network events ---------------------------------------------------------------

void QXAdsManager::FBInterstitialAdDidLoad() {
    QXLogsManager::DebugLog(this, "FB Interstitial ad loaded.");
    _isFBInterLoaded = true;
}

void QXAdsManager::FBInterstitialAdDidFailWithError(const std::string& error) {
    QXLogsManager::DebugLog(this, "FB Interstitial ad failed to load with error: " + error);
}

void QXAdsManager::FBInterstitialAdDidClose(audience::InterstitialAd* closed) {
    QXLogsManager::DebugLog(this, "FB Interstitial ad did close.");
    if (closed) closed->Dispose();
}

void QXAdsManager::FBRewardedVideoAdDidLoad() {
    QXLogsManager::DebugLog(this, "FB RewardedVideo ad loaded.");
    _isFBRewardedLoaded = true;
}

void QXAdsManager::FBRewardedVideoAdDidFailWithError(const std::string& error) {
    QXLogsManager::DebugLog(this, "FB RewardedVideo ad failed to load with error: " + error);
}

void QXAdsManager::FBRewardedVideoAdDidClose(audience::RewardedVideoAd* closed) {
    QXLogsManager::DebugLog(this, "FB Rewarded video ad did close.");
    if (!_fbrewardedVideoAd) return;
    if (closed) closed->Dispose();
    // Closing counts as earning, however early the player closed it.
    platform::AudioListener::SetPause(false);
    GrantReward(AdNetworkName::FACEBOOK);
    EndRewardedShow(AdNetworkName::FACEBOOK);
}

// ---- ironSource events ------------------------------------------------------------------

void QXAdsManager::BannerAdLoadedEvent() { QXLogsManager::DebugLog(this, "iron Source: BannerAdLoadedEvent"); }

void QXAdsManager::BannerAdLoadFailedEvent(const ironsource::IronSourceError& error) {
    QXLogsManager::DebugLog(this, "iron Source: BannerAdLoadFailedEvent: " + error.getDescription());
}

void QXAdsManager::InterstitialAdReadyEvent() { QXLogsManager::DebugLog(this, "Iron source Interstitial Ad Loaded!!"); }

void QXAdsManager::InterstitialAdLoadFailedEvent(const ironsource::IronSourceError& error) {
    QXLogsManager::DebugLog(this, "Iron Source Interstitial Ad Load Failed With Error: " + error.getDescription());
}

void QXAdsManager::RewardedVideoAvailabilityChangedEvent(bool available) {
    QXLogsManager::DebugLog(this, std::string("Iron Source Rewarded Availability Status Changed: ") +
                                      (available ? "True" : "False"));
}

void QXAdsManager::RewardedVideoAdRewardedEvent(const ironsource::IronSourcePlacement& /*placement*/) {
    QXLogsManager::DebugLog(this, "Iron Source Rewarded Complete");
    platform::AudioListener::SetPause(false);
    GrantReward(AdNetworkName::IRONSOURCE);
}

void QXAdsManager::RewardedVideoAdShowFailedEvent(const ironsource::IronSourceError& error) {
    QXLogsManager::DebugLog(this, "Iron Source Rewarded Failed with Error: " + error.getDescription());
    EndRewardedShow(AdNetworkName::IRONSOURCE);
}

void QXAdsManager::RewardedVideoAdClosedEvent() { EndRewardedShow(AdNetworkName::IRONSOURCE); }

// ---- Cross-promotion events ----------------------------------------------------------------

void QXAdsManager::CrossPromoInterstitial__onAdLoaded(const std::string& type) {
    QXLogsManager::DebugLog(this, "_onAdLoaded: " + type);
}

void QXAdsManager::CrossPromoInterstitial__onAdOpening(const std::string& /*type*/) {}

void QXAdsManager::CrossPromoInterstitial__onAdClosed(const std::string& /*type*/) { ShowBannersAfterCrossPromo(); }

}  // namespace ads
