#include "ads/QXAdsManager.h"

#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace ads {

QXAdsManager* QXAdsManager::Instance() {
    if (!_instance) {
        _instance = platform::FindObjectOfType<QXAdsManager>();
        if (_instance) platform::DontDestroyOnLoad(_instance->gameObject());
    }
    return _instance.Get();
}

void QXAdsManager::ShowInterstitial(PlaceholderName placeholderName) {
    interstitialRequests_.push_back(placeholderName);
}

void QXAdsManager::ShowRewardedVideo(PlaceholderName placeholderName, OnRewardedComplete rewardedcallback) {
    tmpOnRewardedComplete = std::move(rewardedcallback);
    rewardedRequests_.push_back(placeholderName);
}

}  // namespace ads
