// QXAdsManager: what the networks report after a load or a show, and the
// reward those reports pay (one per rewarded show).
#include "ads/QXAdsManager.h"

#include <charconv>

#include "analytics/QXLogsManager.h"
#include "platform/audio/audio.h"

namespace ads {
namespace {

using analytics::QXLogsManager;
// The four clients' namespaces: admob, unityads, audience, ironsource.
using namespace platform::adclients;

// Without a precision argument, to_chars writes the shortest text that reads back as the same
// double, whatever the locale: 10.0 gives "10" and 0.5 gives "0.5". It adds no terminating zero,
// so the string's end comes from result.ptr. The longest such text of a double is 24 characters,
// which fits the buffer.
std::string Decimal(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace

// ---- Rewards --------------------------------------------------------------------------

void QXAdsManager::GrantReward(AdNetworkName network) {
    // Only the show that ShowRewardedVideo recorded can pay. With ADMOB recorded, a report from
    // UNITY stops here, and so does a report that arrives after EndRewardedShow has cleared
    // active.
    if (!rewardedShow_.active || rewardedShow_.network != network) {
        QXLogsManager::DebugLog(this, std::string("Reward ignored: no rewarded video of ") + EnumName(network) +
                                          " is on screen");
        return;
    }
    // A network may report the same show more than once. The first report sets paid and later ones
    // stop here, until ShowRewardedVideo writes a fresh record with paid false.
    if (rewardedShow_.paid) {
        QXLogsManager::DebugLog(this, "Reward ignored: this rewarded video has already paid its reward");
        return;
    }
    // Marked before the callback runs, so a further report raised from inside the callback is
    // already refused. An empty callback is allowed; the show then still counts as paid.
    rewardedShow_.paid = true;
    if (tmpOnRewardedComplete) {
        // A copy runs: the callback may ask for the next video.
        const OnRewardedComplete callback = tmpOnRewardedComplete;
        callback(kRewardState, kRewardTag);
    }
}

// Clears active only when the record belongs to this network, so a late close from one network
// cannot end another's show. From then on GrantReward refuses this show and ShowRewardedVideo
// accepts a new request, so a handler that both pays and ends must pay first.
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
    // A failed show pays nothing, but its record must still end: while active stays true,
    // ShowRewardedVideo refuses each new request.
    EndRewardedShow(AdNetworkName::ADMOB);
}

void QXAdsManager::HandleUserEarnedReward(const admob::Reward& args) {
    QXLogsManager::DebugLog(this, "HandleRewardedAdRewarded event received for " + Decimal(args.Amount) + " " + args.Type);
    // Sound comes back before the reward is decided, so it returns even when GrantReward refuses
    // the report, and the reward callback runs with audio already resumed.
    platform::AudioListener::SetPause(false);
    GrantReward(AdNetworkName::ADMOB);
}

// Ends the record without paying, since AdMob's payment comes through HandleUserEarnedReward. The
// coroutine then waits one second of game time and calls RequestAdmobRewardedVideo, which puts a
// new ad in AM_rewardedAd.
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

// Serves both placements. A Finished result resumes the sound for either one, but only the
// rewarded placement touches rewardedShow_. A rewarded video that ends with another result, such
// as a skip, pays nothing and still ends its record.
void QXAdsManager::OnUnityAdsDidFinish(const std::string& placementId, unityads::ShowResult showResult) {
    QXLogsManager::DebugLog(this, "Unity Ads: OnUnityAdsDidFinish() " + placementId + unityads::ShowResultName(showResult));
    if (showResult == unityads::ShowResult::Finished) {
        platform::AudioListener::SetPause(false);
        if (placementId == UnityAdRewardPlacement) GrantReward(AdNetworkName::UNITY);
    }
    // Has to follow GrantReward: with active already cleared, a finished video would be refused
    // its reward.
    if (placementId == UnityAdRewardPlacement) EndRewardedShow(AdNetworkName::UNITY);
}

void QXAdsManager::OnUnityAdsDidError(const std::string& message) {
    QXLogsManager::DebugLogError(this, "Unity ads: OnUnityAdsDidError " + message);
}

// ---- Audience Network events ---------------------------------------------------------------

void QXAdsManager::FBInterstitialAdDidLoad() {
    QXLogsManager::DebugLog(this, "FB Interstitial ad loaded.");
    // ShowFBInterstitial reads this flag and clears it on each attempt, so one load allows at most
    // one show.
    _isFBInterLoaded = true;
}

void QXAdsManager::FBInterstitialAdDidFailWithError(const std::string& error) {
    QXLogsManager::DebugLog(this, "FB Interstitial ad failed to load with error: " + error);
}

// The argument is the ad that closed, not the one now in _fbInterstitialAd, which may be its
// successor. It is null when the closed ad has already been destroyed, and then there is nothing
// to dispose of.
void QXAdsManager::FBInterstitialAdDidClose(audience::InterstitialAd* closed) {
    QXLogsManager::DebugLog(this, "FB Interstitial ad did close.");
    if (closed) closed->Dispose();
}

void QXAdsManager::FBRewardedVideoAdDidLoad() {
    QXLogsManager::DebugLog(this, "FB RewardedVideo ad loaded.");
    // Spent by ShowFBRewardedVideo in the same way as the interstitial's flag.
    _isFBRewardedLoaded = true;
}

void QXAdsManager::FBRewardedVideoAdDidFailWithError(const std::string& error) {
    QXLogsManager::DebugLog(this, "FB RewardedVideo ad failed to load with error: " + error);
}

void QXAdsManager::FBRewardedVideoAdDidClose(audience::RewardedVideoAd* closed) {
    QXLogsManager::DebugLog(this, "FB Rewarded video ad did close.");
    // Until LoadFBRewardedVideo has stored an ad, a close is only logged: it disposes of nothing,
    // leaves the sound alone and pays nothing.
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

// The status is only logged, not stored: ShowISRewarded asks the agent for availability at the
// moment of the show.
void QXAdsManager::RewardedVideoAvailabilityChangedEvent(bool available) {
    QXLogsManager::DebugLog(this, std::string("Iron Source Rewarded Availability Status Changed: ") +
                                      (available ? "True" : "False"));
}

// Pays but leaves the record active. RewardedVideoAdClosedEvent or RewardedVideoAdShowFailedEvent
// ends it.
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

// Undoes HideBannersForCrossPromo, which ShowQXAdsInterstitial calls just before it shows the
// interstitial.
void QXAdsManager::CrossPromoInterstitial__onAdClosed(const std::string& /*type*/) { ShowBannersAfterCrossPromo(); }

}  // namespace ads
