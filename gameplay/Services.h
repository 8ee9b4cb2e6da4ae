#pragma once
// The gameplay's calls into the sound manager, the ads and analytics managers
// and the cross-promotion icons. Each goes through the registered instance
// and is skipped while that instance is absent.
#include "ads/PlaceholderName.h"
#include "ads/ScreeName.h"
#include "analytics/QXAnalyticsEvent.h"
#include "frontend/GTSoundManager.h"

namespace gameplay::services {

void PlayMusic(frontend::GTSoundManager::SoundName name);
void ShowInterstitial(ads::PlaceholderName placeholder);
/// `event` with its number (levels are reported 1-based).
void LogEvent(analytics::QXAnalyticsEvent event, int number);
/// `event` sent by its name, getStringFromEventType(event, 0).
void LogEventByName(analytics::QXAnalyticsEvent event);
void HideIcons();
void ShowIcons(ads::ScreeName screen);

}  // namespace gameplay::services
