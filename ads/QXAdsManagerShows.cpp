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
namespace audience = platform::adclients::audience;
using platform::adclients::ironsource::IronSource;

// What the manager asks of each network for full-screen ads: its show of
// each kind, and the re-load a show starts. A network not listed, or a null
// entry, has none (APPLOVIN, NONE; QXADS serves no rewarded video and loads
// itself).
struct FullScreenNetwork {
    AdNetworkName network;
    QXAdsManager::NetworkShow interstitialShow;
    QXAdsManager::NetworkShow rewardedShow;
    QXAdsManager::NetworkLoad interstitialReload;
    QXAdsManager::NetworkLoad rewardedReload;
};

using M = QXAdsManager;
constexpr FullScreenNetwork kFullScreenNetworks[] = {
    {AdNetworkName::ADMOB, &M::showAdmobInterstitial, &M::showAdmobRewardedAds, &M::RequestAdmobInterstitial,
     &M::RequestAdmobRewardedVideo},
    {AdNetworkName::UNITY, &M::ShowUnityInterstitial, &M::ShowUnityRewardedAds, &M::RequestUnityInterstitial,
     &M::RequestUnityRewardedAds},
    {AdNetworkName::QXADS, &M::ShowQXAdsInterstitial, nullptr, nullptr, nullptr},
    {AdNetworkName::FACEBOOK, &M::ShowFBInterstitial, &M::ShowFBRewardedVideo, &M::LoadFBInterstitial,
     &M::LoadFBRewardedVideo},
    {AdNetworkName::IRONSOURCE, &M::ShowISInterstitial, &M::ShowISRewarded, &M::RequestISInterstitial,
     &M::RequestISRewarded},
};

// `network`'s entry `what`; null for a network not listed.
template <class Member>
Member Of(AdNetworkName network, Member FullScreenNetwork::*what) {
    for (const FullScreenNetwork& entry : kFullScreenNetworks)
        if (entry.network == network) return entry.*what;
    return nullptr;
}

// The first entry of a table named `name`; null when the table is absent
// (a document that enabled ads without "AdType") or has none.
const PlaceHolder* Lookup(const std::optional<std::vector<PlaceHolder>>& table, PlaceholderName name) {
    if (!table) return nullptr;
    for (const PlaceHolder& entry : *table)
        if (entry._placeholderName == name) return &entry;
    return nullptr;
}

// An AdMob ad goes on screen once it has loaded.
template <class Ad>
bool ShowIfLoaded(Ad* ad) {
    if (!ad || !ad->IsLoaded()) return false;
    ad->Show();
    return true;
}

// An Audience Network ad goes on screen when it has loaded; only one that
// went on screen counts as shown (a disposed one does not, whatever its
// loaded flag said). The flag is spent either way.
bool ShowFBIfLoaded(bool& loaded, audience::FullScreenAd* ad) {
    const bool shown = loaded && ad && ad->Show();
    loaded = false;
    return shown;
}

// ironSource shows what its agent reports ready.
bool ShowIfReady(bool (IronSource::*ready)() const, void (IronSource::*show)()) {
    IronSource* agent = IronSource::Agent();
    if (!(agent->*ready)()) return false;
    (agent->*show)();
    return true;
}

}  // namespace

// ---- Waterfalls ---------------------------------------------------------------------

QXAdsManager::NetworkShow QXAdsManager::InterstitialShowFor(AdNetworkName network) {
    return Of(network, &FullScreenNetwork::interstitialShow);
}

QXAdsManager::NetworkShow QXAdsManager::RewardedShowFor(AdNetworkName network) {
    return Of(network, &FullScreenNetwork::rewardedShow);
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
    return ShouldProceedForAds() && HasIdentifier(ids::kAdmobInterstitial, IdCheck::Show) &&
           ShowIfLoaded(AM_Interstitial.get());
}

bool QXAdsManager::showAdmobRewardedAds() {
    return ShouldProceedForAds() && HasIdentifier(ids::kAdmobRewarded, IdCheck::Show) &&
           ShowIfLoaded(AM_rewardedAd.get());
}

bool QXAdsManager::ShowUnityInterstitial() {
    // Unity Ads shows its default placement for an interstitial.
    return ShowUnityPlacement(UnityAdVideoPlacement, unityads::Advertisement::kDefaultPlacement,
                              "Unity Ad not available");
}

bool QXAdsManager::ShowUnityRewardedAds() {
    return ShowUnityPlacement(UnityAdRewardPlacement, UnityAdRewardPlacement, "Unity Rewarded Ad not available");
}

bool QXAdsManager::ShowUnityPlacement(const std::string& ready, const std::string& shown, const char* notAvailable) {
    if (!ShouldProceedForAds() || !HasIdentifier(ids::kUnityApp, IdCheck::Show)) return false;
    if (unityads::Advertisement::IsReady(ready)) {
        unityads::Advertisement::Show(shown);
        return true;
    }
    QXLogsManager::DebugLog(this, notAvailable);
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
    if (ShowFBIfLoaded(_isFBInterLoaded, _fbInterstitialAd.get())) return true;
    QXLogsManager::DebugLog(this, "FB Interstitial Ad not available. Requesting ad again ....");
    LoadFBInterstitial();
    return false;
}

bool QXAdsManager::ShowFBRewardedVideo() {
    if (ShowFBIfLoaded(_isFBRewardedLoaded, _fbrewardedVideoAd.get())) return true;
    platform::Debug::Log("FB Rewarded Ad not available. Requesting ad again ....");
    LoadFBRewardedVideo();
    return false;
}

bool QXAdsManager::ShowISInterstitial() {
    if (ShowIfReady(&IronSource::isInterstitialReady, &IronSource::showInterstitial)) return true;
    QXLogsManager::DebugLog(this, "Iron source Interstitial Ad Not Ready. Requesting again ...");
    RequestISInterstitial();
    return false;
}

bool QXAdsManager::ShowISRewarded() {
    if (ShowIfReady(&IronSource::isRewardedVideoAvailable, &IronSource::showRewardedVideo)) return true;
    QXLogsManager::DebugLog(this, "Iron Spurce Rewarded Not available. Requesting again....");
    return false;
}

// ---- Re-loads -----------------------------------------------------------------------

platform::Routine QXAdsManager::RequestInterstitialCR(AdNetworkName adNetworkName) {
    return LoadAfterASecond(Of(adNetworkName, &FullScreenNetwork::interstitialReload));
}

platform::Routine QXAdsManager::RequestRewardedCR(AdNetworkName adNetworkName) {
    return LoadAfterASecond(Of(adNetworkName, &FullScreenNetwork::rewardedReload));
}

platform::Routine QXAdsManager::LoadAfterASecond(NetworkLoad load) {
    // Game time: the wait does not advance while the game's time scale is 0.
    co_await platform::WaitForSeconds{1};
    if (load) (this->*load)();
}

}  // namespace ads
