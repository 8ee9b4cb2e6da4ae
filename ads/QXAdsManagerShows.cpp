// QXAdsManager: full-screen ads by placeholder. Both kinds walk the
// placeholder's networks in order (WalkWaterfall); each network's own show
// answers whether an ad went on screen, and a show re-loads that network
// one second of game time later.
#include "ads/QXAdsManager.h"

#include "ads/CrossPromoInterstitial.h"
#include "ads/NetworkIdentifier.h"
#include "analytics/QXLogsManager.h"
#include "frontend/QXNativeAlertAndroid.h"
#include "platform/core/debug.h"

namespace ads {
namespace {

using analytics::QXLogsManager;
namespace unityads = platform::adclients::unityads;
using platform::adclients::ironsource::IronSource;

// The first entry of a table named `name`; null when the table is absent
// (a document that enabled ads without "AdType") or has none.
const PlaceHolder* Lookup(const std::optional<std::vector<PlaceHolder>>& table, PlaceholderName name) {
    if (!table) return nullptr;
    for (const PlaceHolder& entry : *table)
        if (entry._placeholderName == name) return &entry;
    return nullptr;
}

}  // namespace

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

QXAdsManager::WaterfallEnd QXAdsManager::WalkWaterfall(const char* operation,
                                                       const std::optional<std::vector<PlaceHolder>>& table,
                                                       PlaceholderName placeholderName,
                                                       NetworkShow (*showFor)(AdNetworkName), bool unservedStops) {
    const std::string lines = std::string(operation) + "(): ";
    const std::string placeholder = EnumName(placeholderName);
    const PlaceHolder* entry = Lookup(table, placeholderName);
    if (!entry) {
        QXLogsManager::DebugLog(this, lines + "PlaceholderName " + placeholder +
                                          " Not Found Write in Json Server File or in Code");
        return {WaterfallEnd::NotListed};
    }
    QXLogsManager::DebugLog(this, lines + "PlaceholderName " + placeholder + " Found");
    // A copy: a show may lead to a new document read in some later frame,
    // never in this call, but the table must not move under the loop.
    const std::vector<AdNetworkName> networks = entry->_adNetworkName.value_or(std::vector<AdNetworkName>{});
    for (AdNetworkName network : networks) {
        const NetworkShow show = showFor(network);
        if (!show) {
            QXLogsManager::DebugLog(this, lines + "Adnetwork " + EnumName(network) +
                                              " Not Found Write in Json Server File or in Code");
            if (unservedStops) return {WaterfallEnd::Stopped};
            continue;
        }
        QXLogsManager::DebugLog(this, lines + "Adnetwork " + EnumName(network) + " Found");
        if ((this->*show)()) return {WaterfallEnd::Shown, network};
    }
    return {WaterfallEnd::UsedUp};
}

void QXAdsManager::ShowInterstitial(PlaceholderName placeholderName) {
    interstitialRequests_.push_back(placeholderName);
    if (!ShouldProceedForAds()) return;
    // A network without an interstitial is skipped; QXADS loads itself.
    const WaterfallEnd end = WalkWaterfall("ShowInterstitial", _qXAdType._qXInterstitialMediation._placeHolder,
                                           placeholderName, &InterstitialShowFor, false);
    if (end.kind == WaterfallEnd::Shown && end.network != AdNetworkName::QXADS)
        StartCoroutine(RequestInterstitialCR(end.network));
}

void QXAdsManager::ShowRewardedVideo(PlaceholderName placeholderName, OnRewardedComplete rewardedcallback) {
    rewardedRequests_.push_back(placeholderName);
    if (!ShouldProceedForAds()) return;
    // A second request while a video plays (a double press, a key under the
    // ad) must neither take the reward's callback nor track a show of its
    // own in place of the one on screen: that video pays when it ends.
    if (rewardedShow_.active) {
        QXLogsManager::DebugLog(this, std::string("ShowRewardedVideo(): PlaceholderName ") + EnumName(placeholderName) +
                                          " refused: a rewarded video of " + EnumName(rewardedShow_.network) +
                                          " is still on screen");
        return;
    }
    tmpOnRewardedComplete = std::move(rewardedcallback);
    // A network without rewarded videos ends the list, without the alert.
    const WaterfallEnd end = WalkWaterfall("ShowRewardedVideo", _qXAdType._qXRewardedMediation._placeHolder,
                                           placeholderName, &RewardedShowFor, true);
    if (end.kind == WaterfallEnd::Shown) {
        rewardedShow_ = {true, end.network, false};
        StartCoroutine(RequestRewardedCR(end.network));
    } else if (end.kind == WaterfallEnd::UsedUp) {
        frontend::QXNativeAlertAndroid::showAlertBox(kNoRewardedVideo);
    }
}

// ---- Per-network shows --------------------------------------------------------------

bool QXAdsManager::showAdmobInterstitial() {
    if (!ShouldProceedForAds()) return false;
    if (!HasIdentifier(ids::kAdmobInterstitial, IdCheck::Show)) return false;
    if (AM_Interstitial && AM_Interstitial->IsLoaded()) {
        AM_Interstitial->Show();
        return true;
    }
    return false;
}

bool QXAdsManager::showAdmobRewardedAds() {
    if (!ShouldProceedForAds()) return false;
    if (!HasIdentifier(ids::kAdmobRewarded, IdCheck::Show)) return false;
    if (AM_rewardedAd && AM_rewardedAd->IsLoaded()) {
        AM_rewardedAd->Show();
        return true;
    }
    return false;
}

bool QXAdsManager::ShowUnityInterstitial() {
    if (!ShouldProceedForAds()) return false;
    if (!HasIdentifier(ids::kUnityApp, IdCheck::Show)) return false;
    if (unityads::Advertisement::IsReady(UnityAdVideoPlacement)) {
        unityads::Advertisement::Show();
        return true;
    }
    QXLogsManager::DebugLog(this, "Unity Ad not available");
    return false;
}

bool QXAdsManager::ShowUnityRewardedAds() {
    if (!ShouldProceedForAds()) return false;
    if (!HasIdentifier(ids::kUnityApp, IdCheck::Show)) return false;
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

}  // namespace ads
