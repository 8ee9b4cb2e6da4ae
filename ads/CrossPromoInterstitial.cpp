#include "ads/CrossPromoInterstitial.h"

#include <utility>

#include "ads/CrossPromotionServerController.h"
#include "ads/PromotedApps.h"
#include "analytics/QXLogsManager.h"
#include "platform/core/debug.h"
#include "platform/core/scene.h"

namespace ads {

using analytics::QXLogsManager;

void CrossPromoInterstitial::Awake() { inert_ = !RegisterFirstInstance(Instance, this); }

void CrossPromoInterstitial::Start() {
    if (inert_) return;
    _crossPromoAppsData.clear();
    if (_installButton) {
        _installButton->AddListener("CrossPromoInterstitial.OnClick()", [self = platform::Ref(this)] {
            if (self) self->OnClick();
        });
    } else {
        platform::Debug::LogError("CrossPromoInterstitial on " + gameObject()->name +
                                  ": _installButton is not set; the install button does nothing");
    }
    CrossPromotionServerController::_onInterstitialLoaded
        .Subscribe<&CrossPromoInterstitial::CrossPromotionServerController__onInterstitialLoaded>(this);
    subscribed_ = true;
    // The pictures may be in already, before this first frame.
    if (auto* server = GetComponent<CrossPromotionServerController>(); server && !server->LoadedInterstitials().empty())
        CrossPromotionServerController__onInterstitialLoaded(server->LoadedInterstitials());
}

void CrossPromoInterstitial::OnDestroy() {
    // A losing copy did not subscribe, so it leaves the event alone.
    if (!subscribed_) return;
    CrossPromotionServerController::_onInterstitialLoaded
        .Unsubscribe<&CrossPromoInterstitial::CrossPromotionServerController__onInterstitialLoaded>(this);
    subscribed_ = false;
}

void CrossPromoInterstitial::showInterstitial() {
    if (!_isLoaded) return;
    if (_onAdOpening.HasSubscribers()) _onAdOpening.Raise("video");
    if (_interstitialPanel) _interstitialPanel->SetActive(true);
}

void CrossPromoInterstitial::hideInterstitial() {
    if (_onAdClosed.HasSubscribers()) _onAdClosed.Raise("video");
    if (_interstitialPanel) _interstitialPanel->SetActive(false);
}

// A copy of the address goes: neither the event nor the address opened may
// outlive a rotation step.
void CrossPromoInterstitial::OnClick() { OpenPromotedApp(currentURL, "cp_inter_clk_"); }

void CrossPromoInterstitial::CrossPromotionServerController__onInterstitialLoaded(
    const std::vector<AppDetails>& appDetails) {
    QXLogsManager::DebugLog(this, "CrossPromotionServerController__onInterstitialLoaded()");
    if (_onAdLoaded.HasSubscribers()) _onAdLoaded.Raise("Interstitial");
    _isLoaded = true;
    // A second list (the server controller woken again) replaces the first
    // rotation instead of running beside it.
    if (rotation_) StopCoroutine(rotation_);
    // The routine takes its list by value, so the rotation keeps its own copy after the event's
    // reference has gone.
    rotation_ = StartCoroutine(populateButtonData(appDetails));
}

platform::Routine CrossPromoInterstitial::populateButtonData(std::vector<AppDetails> appData) {
    _crossPromoAppsData = std::move(appData);
    for (;;) {
        // Checked at every step: Start() empties the list, and a list handed
        // over before Start() must not be read past its end.
        if (_crossPromoAppsData.empty()) co_return;
        const AppDetails& app = _crossPromoAppsData[NextInRotation(currentIndex, _crossPromoAppsData.size())];
        if (_adImage) _adImage->sprite = app.icon;
        currentURL = app.url;
        co_await platform::WaitForSeconds{5};
    }
}

}  // namespace ads
