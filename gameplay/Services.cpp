/*
 * Forwards gameplay requests to the sound, ads, analytics and icon objects. The instance is
 * fetched anew on each call, so one that registers later is picked up without any setup here.
 * Nothing is queued: a request made while its instance is absent is lost, and the caller gets no
 * sign of it.
 */
#include "gameplay/Services.h"

#include "ads/CrossPromoClientController.h"
#include "ads/QXAdsManager.h"
#include "analytics/QXAnalyticsManager.h"

namespace gameplay::services {

void PlayMusic(frontend::GTSoundManager::SoundName name) {
    if (frontend::GTSoundManager* sound = frontend::GTSoundManager::instance_.Get()) sound->PlayMusic(name);
}

void ShowInterstitial(ads::PlaceholderName placeholder) {
    if (ads::QXAdsManager* manager = ads::QXAdsManager::Instance()) manager->ShowInterstitial(placeholder);
}

void LogEvent(analytics::QXAnalyticsEvent event, int number) {
    if (analytics::QXAnalyticsManager* manager = analytics::QXAnalyticsManager::Instance())
        manager->LogEvent(event, number);
}

// Hands the manager a string where LogEvent above hands it the enum and a number. The 0 is fixed,
// so callers cannot vary the name by level.
void LogEventByName(analytics::QXAnalyticsEvent event) {
    if (analytics::QXAnalyticsManager* manager = analytics::QXAnalyticsManager::Instance())
        manager->LogEvent(analytics::QXAnalyticsManager::getStringFromEventType(event, 0));
}

void HideIcons() {
    if (ads::CrossPromoClientController* icons = ads::CrossPromoClientController::Instance.Get()) icons->HideIcons();
}

void ShowIcons(ads::ScreeName screen) {
    if (ads::CrossPromoClientController* icons = ads::CrossPromoClientController::Instance.Get())
        icons->ShowIcons(screen);
}

}  // namespace gameplay::services
