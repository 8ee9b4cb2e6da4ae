// The manager's registration, life, gate and download. Its other rooms:
// QXAdsManagerNetworks.cpp (network start-up, loads and banners),
// QXAdsManagerShows.cpp (full-screen shows by placeholder) and
// QXAdsManagerEvents.cpp (the networks' events and the reward).
#include "ads/QXAdsManager.h"

#include "ads/AdMediationServerController.h"
#include "ads/CrossPromoInterstitial.h"
#include "ads/NetworkIdentifier.h"
#include "ads/QXConstants.h"
#include "analytics/QXLogsManager.h"
#include "platform/app/application.h"
#include "platform/core/scene.h"
#include "platform/net/idle_wait.h"
#include "platform/net/web_request_await.h"
#include "platform/resources/resources.h"

namespace ads {
namespace {

using analytics::QXLogsManager;
namespace unityads = platform::adclients::unityads;
using platform::adclients::ironsource::IronSourceEvents;

}  // namespace

// ---- Registration and start-up -------------------------------------------------

QXAdsManager* QXAdsManager::Instance() {
    // The scene search runs only while no manager is stored, which covers a caller that arrives
    // before Awake has registered one. What it finds is stored, so later calls skip the search.
    if (!_instance) {
        _instance = platform::FindObjectOfType<QXAdsManager>();
        if (_instance) platform::DontDestroyOnLoad(_instance->gameObject());
    }
    return _instance.Get();
}

void QXAdsManager::Awake() {
    // Overwrites whatever was registered, without a check: the latest manager to wake is the one
    // Instance hands out.
    _instance = this;
    platform::DontDestroyOnLoad(gameObject());
    // The request goes out now and is read before the first frame (Start).
    AdMediationServerController::Instance()->BeginDownload(this);
}

void QXAdsManager::OnEnable() {
    // Must be in place before Start reads the document, because this callback is what starts the
    // networks after the read.
    AdMediationServerController::onPopulateQXAdsParmsCallback
        .Subscribe<&QXAdsManager::AdMediationServerController_onPopulateQXAdsParmsCallback>(this);
}

void QXAdsManager::OnDisable() {
    // Mirrors OnEnable, so disabling and enabling again leaves one subscription rather than two.
    AdMediationServerController::onPopulateQXAdsParmsCallback
        .Unsubscribe<&QXAdsManager::AdMediationServerController_onPopulateQXAdsParmsCallback>(this);
}

void QXAdsManager::Start() { AdMediationServerController::Instance()->DownloadAdsData(this); }

void QXAdsManager::OnDestroy() {
    AdMediationServerController::Instance()->ForgetDownload(this);
    UnsubscribeAll();
}

void QXAdsManager::UnsubscribeAll() {
    // Each flag stands for one group of listeners, and a group is removed only when its flag is
    // set. These events are process-wide and outlive the manager, so a handler left behind would
    // be called on a destroyed object.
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
    // With the flags cleared, a second call removes nothing.
    isSubscribedUnity_ = isSubscribedIS_ = isSubscribedCrossPromo_ = false;
}

bool QXAdsManager::ShouldProceedForAds() {
    // The flag starts false, so a request made before any document is read is refused with the
    // same line as one the server switched off.
    if (_AllEnabled) return true;
    QXLogsManager::DebugLog(this, "Ads are disabled From Server");
    return false;
}

bool QXAdsManager::HasIdentifier(const NetworkIdentifier& id, IdCheck check) {
    // `id.field` is a pointer to member, so one check serves all nine identifiers; an absent one
    // and an empty one both count as missing.
    if (!IsMissing(_qXAdNetworkIDS.*id.field)) return true;
    // For kAdmobRewarded a show logs "AdmobRewarded ID Empty" and the start-up "Admob Rewarded ID
    // Empty". Rows such as kFBBanner have a null `showLine`, so IdCheck::Show is only for rows
    // that carry one.
    QXLogsManager::DebugLog(this, check == IdCheck::Show ? id.showLine : id.startLine);
    return false;
}

void QXAdsManager::AdMediationServerController_onPopulateQXAdsParmsCallback() { IntializeAdnetworks(); }

void QXAdsManager::IntializeAdnetworks() {
    QXAdsManager* manager = Instance();
    // Tests the flag directly instead of through ShouldProceedForAds, so with ads off nothing
    // starts and no line is logged here.
    if (!manager || !manager->_AllEnabled) return;
    initializeAdmob();
    intializeUnityAds();
    intializeFacebookAds();
    intializeQXVrossPromotion();
    IntializeIronSource();
}

// ---- Download -------------------------------------------------------------------

std::shared_ptr<platform::WebRequest> QXAdsManager::GetAdsJson(std::shared_ptr<platform::WebRequest> www) {
    // The coroutine hands nothing back; the outcome is read from `www` itself, which the caller
    // gets once the blocking wait below ends.
    StartCoroutine(WaitForRequest(www));
    // The wait blocks the frame, as the document must be read before the
    // first one; the configured request time limit bounds it, counted from
    // the send (in Awake). Idle work fills it.
    const int limit = platform::Application::settings().requestTimeoutMs;
    // A configured limit of 0 or less falls back to the default of a fresh Settings, so a bad
    // setting cannot turn into a zero or negative wait; 5000 would be used as it stands.
    platform::SendBlockingWithIdleWork(*www, limit > 0 ? limit : platform::Settings{}.requestTimeoutMs);
    return www;
}

// `www` is taken by value so that the coroutine shares ownership and the request stays alive while
// it is suspended.
platform::Routine QXAdsManager::WaitForRequest(std::shared_ptr<platform::WebRequest> www) {
    www->Send();
    co_await www;
}

void QXAdsManager::SaveAdsDataToFile(const std::string& /*jsonString*/) {}

void QXAdsManager::ReadJsonAdsDataFromFile() {
    const std::optional<std::string> text = platform::Resources::LoadText(QXConstants::FILE_PATH_ADSDATA);
    if (!text) {
        QXLogsManager::DebugLogError(this, "The built-in AdsData is missing; ads stay off");
        // A missing copy still goes through the same controller call as a present one; the return
        // then keeps the empty optional from being dereferenced below.
        AdMediationServerController::Instance()->populateQXAdsParamsFromFile("", this);
        return;
    }
    QXLogsManager::DebugLog(this, "jsonString: " + *text);
    AdMediationServerController::Instance()->populateQXAdsParamsFromFile(*text, this);
}

}  // namespace ads
