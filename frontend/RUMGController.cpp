/*
 * Runs two yes/no prompts: opening shows a panel, either answer hides it, and yes also opens a
 * link outside the game. The panel changes all go through SetPanel, so an unset panel costs an
 * error line while the rest of the operation still runs. Only a yes to rate-us is stored; a no
 * leaves just an analytics event.
 */
#include "frontend/RUMGController.h"

#include "frontend/ManagerCalls.h"
#include "frontend/PlayerPrefz.h"
#include "platform/app/application.h"
#include "platform/core/debug.h"

namespace frontend {
namespace {

using Sound = GTSoundManager::SoundName;
using analytics::QXAnalyticsEvent;

}  // namespace

void RUMGController::SetPanel(const platform::Ref<platform::GameObject>& panel, const char* field, bool active) {
    if (panel) {
        panel->SetActive(active);
        return;
    }
    // Names the object and the field so that the unset reference can be found; the caller is not
    // told.
    platform::Debug::LogError("RUMGController on '" + gameObject()->name + "': " + field + " is not set; panel not " +
                              (active ? "shown" : "hidden"));
}

void RUMGController::openRateUsPannel() {
    // The stored rate-us flag is not looked at here, so a caller that wants to spare players who
    // already said yes must check PlayerPrefz::getRateUs first.
    calls::LogEvent(QXAnalyticsEvent::RateUsInGame);
    SetPanel(rateUsPannel, "rateUsPannel", true);
}

void RUMGController::rateUsYes() {
    // Stored first: the player may leave the store without rating.
    PlayerPrefz::setRateUs();
    calls::PlayMusic(Sound::BTNClickSFX);
    calls::LogEvent(QXAnalyticsEvent::RateUsYes);
    SetPanel(rateUsPannel, "rateUsPannel", false);
    rateUs();
}

void RUMGController::rateUsNo() {
    calls::PlayMusic(Sound::BTNClickSFX);
    calls::LogEvent(QXAnalyticsEvent::RateUsNo);
    SetPanel(rateUsPannel, "rateUsPannel", false);
}

void RUMGController::rateUs() {
    platform::Application::OpenURL("market://details?id=" + platform::Application::identifier());
}

void RUMGController::openMoreGamesPannel() {
    calls::PlayMusic(Sound::BTNClickSFX);
    SetPanel(moreGamesPannel, "moreGamesPannel", true);
}

void RUMGController::moreGamesYes() {
    calls::PlayMusic(Sound::BTNClickSFX);
    calls::LogEvent(QXAnalyticsEvent::MoreGamesBtn);
    // Hidden before the link opens, so the prompt is gone when the player comes back.
    SetPanel(moreGamesPannel, "moreGamesPannel", false);
    platform::Application::OpenURL(androidMoregames);
}

void RUMGController::moreGamesNo() {
    calls::PlayMusic(Sound::BTNClickSFX);
    SetPanel(moreGamesPannel, "moreGamesPannel", false);
}

void RUMGController::moreApps() { platform::Application::OpenURL(androidMoregames); }

}  // namespace frontend
