#include "ads/CrossPromoInterstitial.h"

namespace ads {

void CrossPromoInterstitial::Awake() {
    if (!Instance) Instance = this;
}

void CrossPromoInterstitial::Start() { _crossPromoAppsData.clear(); }

void CrossPromoInterstitial::OnDestroy() {}

void CrossPromoInterstitial::showInterstitial() {
    if (!_isLoaded) return;
    if (_onAdOpening.HasSubscribers()) _onAdOpening.Raise("video");
    if (_interstitialPanel) _interstitialPanel->SetActive(true);
}

void CrossPromoInterstitial::hideInterstitial() {
    if (_onAdClosed.HasSubscribers()) _onAdClosed.Raise("video");
    if (_interstitialPanel) _interstitialPanel->SetActive(false);
}

void CrossPromoInterstitial::OnClick() {}

void CrossPromoInterstitial::CrossPromotionServerController__onInterstitialLoaded(
    const std::vector<AppDetails>& appDetails) {
    _crossPromoAppsData = appDetails;
}

platform::Routine CrossPromoInterstitial::populateButtonData(std::vector<AppDetails> appData) {
    _crossPromoAppsData = std::move(appData);
    co_return;
}

}  // namespace ads
