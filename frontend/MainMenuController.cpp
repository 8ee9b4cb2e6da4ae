/*
 * Starts the main menu's music and icons and moves between it, the level list and the help panel.
 * When UIManager::nextbtn is 1, Start takes the same path as the Play button, so the level list
 * opens without a press.
 */
#include "frontend/MainMenuController.h"

#include "frontend/LevelSelection.h"
#include "frontend/ManagerCalls.h"
#include "frontend/PlayerPrefz.h"
#include "frontend/SharedContent.h"
#include "gameplay/UIManager.h"
#include "platform/prefs/player_prefs.h"

namespace frontend {
namespace {

using Sound = GTSoundManager::SoundName;

}  // namespace

void MainMenuController::Start() {
    // Comes first so the rest of the menu starts on an empty store; the completed-level marks go
    // with it.
    if (clearPlayerPrefs) platform::PlayerPrefs::DeleteAll();
    calls::PlayMusic(Sound::MMMUSIC);
    calls::HideIcons();
    calls::ShowIcons(ads::ScreeName::MainMenu);
    // Must follow ShowIcons, because opening the list hides the main menu's icons again.
    if (gameplay::UIManager::nextbtn == 1) openVehicalSelection();
}

void MainMenuController::openVehicalSelection() {
    calls::PlayMusic(Sound::BTNClickSFX);
    calls::HideIcons();
    // A player back from the next-level button sees no interstitial here,
    // for as long as the flag stays set.
    if (gameplay::UIManager::nextbtn != 1) {
        calls::ShowInterstitial(ads::PlaceholderName::MainMenuPlay);
        calls::LogEvent(analytics::QXAnalyticsEvent::PlayBtn);
    }
    SwitchPanels(sharedContent, this, "sharedContent", {{MenuPanel::LevelSelection, true}, {MenuPanel::MainMenu, false}});
}

void MainMenuController::openTuttorialPanel() {
    calls::PlayMusic(Sound::BTNClickSFX);
    calls::LogEvent(analytics::QXAnalyticsEvent::HelpBtn);
    SetObjectActive(tuttorialPanel, true, this, "tuttorialPanel");
}

void MainMenuController::closeTuttorialPanel() {
    calls::PlayMusic(Sound::BTNClickSFX);
    SetObjectActive(tuttorialPanel, false, this, "tuttorialPanel");
}

// The cast drops the fraction, so 99.9 adds 99.
void MainMenuController::wathcVideo() { PlayerPrefz::AddIntoTotalCash(static_cast<std::int32_t>(watchVideoReward)); }

}  // namespace frontend
