#pragma once
// The game's calls into the sound manager, the ads and analytics managers
// and the cross-promotion icons, for the front end and the gameplay alike.
// Each goes through the registered instance and is skipped while that
// instance is absent.
#include <string>

#include "ads/PlaceholderName.h"
#include "ads/QXAdsManager.h"
#include "ads/ScreeName.h"
#include "analytics/QXAnalyticsEvent.h"
#include "frontend/GTSoundManager.h"

namespace frontend::calls {

/// The adState of a reward callback when the reward was earned.
inline constexpr const char* kRewardComplete = "incentivized_result_complete";

void PlayMusic(GTSoundManager::SoundName name);
void ShowInterstitial(ads::PlaceholderName placeholder);
/// False when no ads manager exists (the callback is then never called).
bool ShowRewardedVideo(ads::PlaceholderName placeholder, ads::QXAdsManager::OnRewardedComplete callback);
void LogEvent(analytics::QXAnalyticsEvent event);
void LogEvent(analytics::QXAnalyticsEvent event, int number);
/// An event by its free-text name ("watch_video_for_cash_bundle").
void LogEvent(const std::string& eventName);
/// `event` sent by its name, getStringFromEventType(event, 0), without a
/// number beside it.
void LogEventByName(analytics::QXAnalyticsEvent event);
void HideIcons();
void ShowIcons(ads::ScreeName screen);

}  // namespace frontend::calls
