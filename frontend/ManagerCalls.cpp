/*
 * Passes each request on to the manager concerned. The instance is looked up on every call, so
 * managers may appear or go at any time; a request made while one is absent is dropped, not kept
 * for later.
 */
#include "frontend/ManagerCalls.h"

#include <utility>

#include "ads/CrossPromoClientController.h"
#include "analytics/QXAnalyticsManager.h"

namespace frontend::calls {

void PlayMusic(GTSoundManager::SoundName name) {
    if (GTSoundManager::instance_) GTSoundManager::instance_->PlayMusic(name);
}

void ShowInterstitial(ads::PlaceholderName placeholder) {
    if (auto* manager = ads::QXAdsManager::Instance()) manager->ShowInterstitial(placeholder);
}

// True means only that the request was handed over; whether the reward was earned comes through
// the callback's state.
bool ShowRewardedVideo(ads::PlaceholderName placeholder, ads::QXAdsManager::OnRewardedComplete callback) {
    auto* manager = ads::QXAdsManager::Instance();
    if (!manager) return false;
    manager->ShowRewardedVideo(placeholder, std::move(callback));
    return true;
}

void LogEvent(analytics::QXAnalyticsEvent event) {
    if (auto* manager = analytics::QXAnalyticsManager::Instance()) manager->LogEvent(event);
}

void LogEvent(analytics::QXAnalyticsEvent event, int number) {
    if (auto* manager = analytics::QXAnalyticsManager::Instance()) manager->LogEvent(event, number);
}

void LogEvent(const std::string& eventName) {
    if (auto* manager = analytics::QXAnalyticsManager::Instance()) manager->LogEvent(eventName);
}

void LogEventByName(analytics::QXAnalyticsEvent event) {
    // The name is a string, so this picks the text overload and the event goes out without a
    // number.
    LogEvent(analytics::QXAnalyticsManager::getStringFromEventType(event, 0));
}

void HideIcons() {
    if (ads::CrossPromoClientController::Instance) ads::CrossPromoClientController::Instance->HideIcons();
}

void ShowIcons(ads::ScreeName screen) {
    if (ads::CrossPromoClientController::Instance) ads::CrossPromoClientController::Instance->ShowIcons(screen);
}

}  // namespace frontend::calls
