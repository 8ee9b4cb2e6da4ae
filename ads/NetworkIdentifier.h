#pragma once
// The nine identifiers of "AdIDs", each with the network and the ads it
// serves and the line the ads manager logs when it is missing (absent or
// empty). QXAdsManager checks them with these lines; the mediation audit
// (the linter) reads the same rows to say what a missing one costs.
#include <optional>
#include <string>

#include "ads/AdNetworkName.h"
#include "ads/QXAdNetworkIDS.h"
#include "ads/QXConstants.h"

namespace ads {

/// The ads an identifier serves. Any: the network's application key,
/// without which the network does not start at all.
enum class AdFormat { Any, Banner, Interstitial, Rewarded };

struct NetworkIdentifier {
    /// The member under "AdIDs".
    const char* key;
    std::optional<std::string> QXAdNetworkIDS::*field;
    AdNetworkName network;
    AdFormat format;
    /// Logged by the start-up step that needs it, when it is missing.
    const char* startLine;
    /// Logged by every show attempt when it is missing; null where the
    /// shows do not check it again.
    const char* showLine;
    /// What a player misses without it, as the linter puts it.
    const char* effect;

    /// Whether the ads of `wanted` need it.
    constexpr bool Serves(AdFormat wanted) const { return format == AdFormat::Any || format == wanted; }
    /// The line a maker sees where the game wants it: a show's, else the
    /// start-up's.
    constexpr const char* LineSeen() const { return showLine ? showLine : startLine; }
};

namespace ids {

// key, field, network, format; start-up line, show line; effect.
inline constexpr NetworkIdentifier kAdmobApp{
    QXConstants::KEY_AdmobAppID, &QXAdNetworkIDS::_admobAppID, AdNetworkName::ADMOB, AdFormat::Any,
    "Admob App Id empty", nullptr,
    "the game does not initialise AdMob"};
inline constexpr NetworkIdentifier kAdmobBanner{
    QXConstants::KEY_AdmobBannerID, &QXAdNetworkIDS::_admobBannerID, AdNetworkName::ADMOB, AdFormat::Banner,
    "AdmobBanner Id empty", nullptr,
    "no AdMob banner shows"};
inline constexpr NetworkIdentifier kAdmobInterstitial{
    QXConstants::KEY_AdmobInterstitialID, &QXAdNetworkIDS::_admobInterstitialID, AdNetworkName::ADMOB,
    AdFormat::Interstitial,
    "AdmobInterstitial ID Empty", "AdmobInterstitial ID Empty",
    "AdMob shows no interstitial"};
inline constexpr NetworkIdentifier kAdmobRewarded{
    QXConstants::KEY_AdmobRewardedID, &QXAdNetworkIDS::_admobRewardedID, AdNetworkName::ADMOB, AdFormat::Rewarded,
    "Admob Rewarded ID Empty", "AdmobRewarded ID Empty",
    "AdMob plays no rewarded video"};
inline constexpr NetworkIdentifier kUnityApp{
    QXConstants::KEY_UnityAppID, &QXAdNetworkIDS::_unityAppID, AdNetworkName::UNITY, AdFormat::Any,
    "Unity Ads ID Empty", "Unity Ads ID Empty",
    "Unity Ads never starts and shows nothing"};
inline constexpr NetworkIdentifier kFBBanner{
    QXConstants::KEY_FBBannerID, &QXAdNetworkIDS::_fbBannerID, AdNetworkName::FACEBOOK, AdFormat::Banner,
    "Facebook Banner Id empty", nullptr,
    "no Audience Network banner shows"};
inline constexpr NetworkIdentifier kFBInterstitial{
    QXConstants::KEY_FBInterID, &QXAdNetworkIDS::_fbInterID, AdNetworkName::FACEBOOK, AdFormat::Interstitial,
    "Facebook Interstitial Id empty", nullptr,
    "Audience Network shows no interstitial"};
inline constexpr NetworkIdentifier kFBRewarded{
    QXConstants::KEY_FBRewardedID, &QXAdNetworkIDS::_fbRewardedID, AdNetworkName::FACEBOOK, AdFormat::Rewarded,
    "Facebook Rewarded Id empty", nullptr,
    "Audience Network plays no rewarded video"};
inline constexpr NetworkIdentifier kISApp{
    QXConstants::KEY_ISAPPID, &QXAdNetworkIDS::_ISAPPID, AdNetworkName::IRONSOURCE, AdFormat::Any,
    "Iron Source App Id empty", nullptr,
    "ironSource never starts and shows nothing"};

}  // namespace ids

/// All nine, in the order of "AdIDs".
inline constexpr NetworkIdentifier kNetworkIdentifiers[] = {
    ids::kAdmobApp, ids::kAdmobBanner,     ids::kAdmobInterstitial, ids::kAdmobRewarded, ids::kUnityApp,
    ids::kFBBanner, ids::kFBInterstitial, ids::kFBRewarded,        ids::kISApp,
};

}  // namespace ads
