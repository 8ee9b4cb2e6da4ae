/*
 * Opens level buttons up to the stored unlock counter, scrolls their grid and starts the chosen
 * level. Awake must find the grid before it applies the unlocks, because the same pass moves the
 * grid. A click stores the level index, shows the loading screen and leaves the scene load to a
 * coroutine. A finished rewarded video raises the counter, after which the unlock pass runs again
 * and the strip's tiles are refreshed. Buttons are only ever opened here, so a lower counter does
 * not lock them again.
 */
#include "frontend/LevelSelection.h"

#include <algorithm>

#include "frontend/LevelStrip.h"
#include "frontend/MainMenuController.h"
#include "frontend/ManagerCalls.h"
#include "frontend/PlayerPrefz.h"
#include "frontend/SharedContent.h"
#include "gameplay/SessionManager.h"
#include "platform/core/debug.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace frontend {
namespace {

using Sound = GTSoundManager::SoundName;

constexpr const char* kGameplayScene = "Gameplay";

// Prints whole values without decimals: -1440 gives "-1440", where std::to_string on the float
// would give "-1440.000000".
std::string FormatX(float x) {
    const auto whole = static_cast<long long>(x);
    return static_cast<float>(whole) == x ? std::to_string(whole) : std::to_string(x);
}

}  // namespace

float LevelSelection::GridX(const platform::RectTransform& grid) {
    const platform::Rect r = grid.GetCanvasRect();
    return r.x + r.width * grid.pivot.x;
}

void LevelSelection::SetGridX(platform::RectTransform& grid, float x) {
    // Shifts by the difference instead of assigning x, because anchoredPosition counts from the
    // anchors and x from the canvas edge. Going from -900 to -1080 takes 180 off whatever the
    // anchored value is.
    grid.anchoredPosition.x += x - GridX(grid);
}

void LevelSelection::Awake() {
    if (Levels.empty() || !Levels.front()) {
        platform::Debug::LogError("LevelSelection on '" + gameObject()->name + "': Levels is empty; no level buttons");
    } else if (platform::Transform* parent = Levels.front()->transform()->parent()) {
        LevelsGridcontainer = parent->gameObject()->GetComponent<platform::RectTransform>();
    }
    ApplyUnlockedStates();
    for (size_t k = 0; k < Levels.size(); ++k) {
        // Child 0 has to exist before it is fetched; a null or childless entry just stays
        // unlabelled.
        if (!Levels[k] || Levels[k]->transform()->childCount() < 1) continue;
        if (auto* label = Levels[k]->transform()->GetChild(0)->gameObject()->GetComponent<platform::Text>()) {
            label->text = std::to_string(k + 1);
            label->color = platform::Color::Black();
        }
    }
}

void LevelSelection::OnEnable() { ApplyUnlockedStates(); }

void LevelSelection::Unlock(std::int32_t index) {
    // This check lets callers pass a counter unchecked: an empty list, an index past the end or a
    // null entry does nothing.
    if (index < 0 || static_cast<size_t>(index) >= Levels.size() || !Levels[static_cast<size_t>(index)]) return;
    platform::Transform* button = Levels[static_cast<size_t>(index)]->transform();
    if (button->childCount() > 1) button->GetChild(1)->gameObject()->SetActive(false);
    if (auto* b = button->gameObject()->GetComponent<platform::Button>()) b->interactable = true;
}

std::int32_t LevelSelection::MaxShownUnlocked() const {
    return std::max<std::int32_t>(0, static_cast<std::int32_t>(Levels.size()) - 1);
}

void LevelSelection::ApplyUnlockedStates() {
    // The counter is the index of the highest open level, not a number of levels, so the loop
    // includes n. With counter 12 and 10 buttons, n is 9.
    const std::int32_t n = std::min(PlayerPrefz::GetTotalUnlockedLevels(), MaxShownUnlocked());
    platform::Debug::Log("Value of Level" + std::to_string(n));
    bool moved = false;
    for (std::int32_t k = 0; k <= n; ++k) {
        Unlock(k);
        // Up to index 4 the grid keeps its place. From 5 on each pass overwrites the last, so n
        // decides: n = 7 ends at -180 * 8 = -1440.
        if (k >= 5 && LevelsGridcontainer) {
            SetGridX(*LevelsGridcontainer, -kScrollStep * static_cast<float>(k + 1));
            moved = true;
        }
    }
    if (moved) platform::Debug::Log("Level grid moved to x " + FormatX(GridX(*LevelsGridcontainer)));
}

void LevelSelection::LevelClicked(std::int32_t LevelNo) {
    calls::PlayMusic(Sound::BTNClickSFX);
    // Set before the scene loads, since this static is what carries the choice out of the menu.
    gameplay::SessionManager::CurrentLevel = LevelNo;
    // Off and on again, so that it restarts even when already showing.
    if (sharedcontent && sharedcontent->loadingScreen) {
        sharedcontent->loadingScreen->SetActive(false);
        sharedcontent->loadingScreen->SetActive(true);
    } else {
        platform::Debug::LogError("LevelSelection on '" + gameObject()->name +
                                  "': sharedcontent.loadingScreen is not set; no loading screen shown");
    }
    calls::ShowInterstitial(ads::PlaceholderName::LvlSelectNext);
    calls::ShowIcons(ads::ScreeName::Loading);
    // The wait below runs on game time, so with the scale left at 0 it would not end.
    platform::Time::SetTimeScale(1);
    StartCoroutine(loadingPa());
    // Analytics gets the number shown on the button, one above the 0-based index.
    calls::LogEvent(analytics::QXAnalyticsEvent::LevelPlay, LevelNo + 1);
}

platform::Routine LevelSelection::loadingPa() {
    co_await platform::WaitForSeconds{kLoadingWait};
    platform::SceneManager::LoadScene(kGameplayScene);
}

void LevelSelection::UnlockLevel() {
    calls::ShowRewardedVideo(ads::PlaceholderName::LvlSelectionRewarded,
                             [self = platform::Ref<LevelSelection>(this)](const std::string& adState, const std::string&) {
                                 if (self) self->OnRewardedUnlock(adState);
                             });
}

void LevelSelection::OnRewardedUnlock(const std::string& adState) {
    if (adState != calls::kRewardComplete) return;
    // Nothing left to unlock: the last level with a button is open, or the
    // counter is at the game's last level already.
    const std::int32_t last = std::min<std::int32_t>(MaxShownUnlocked(), gameplay::SessionManager::TotalLevels);
    if (PlayerPrefz::GetTotalUnlockedLevels() >= last) return;
    PlayerPrefz::SetUnlockNextLevel();
    platform::Debug::Log("Level Unlocked");
    // Read again after the increase. Going from 4 to 5 opens index 5, announces LEVEL 6 and puts
    // the grid at -1080.
    const std::int32_t counter = PlayerPrefz::GetTotalUnlockedLevels();
    Unlock(counter);
    calls::LogEvent(analytics::QXAnalyticsEvent::WatchVideoUnlockLvl, counter);
    ApplyUnlockedStates();
    // The new tile says PLAY and its reward as an open one does.
    if (auto* strip = GetComponent<LevelStrip>()) strip->RefreshTiles();
    if (unlockedText) unlockedText->text = "LEVEL " + std::to_string(counter + 1) + " IS UNLOCKED";
    if (unlockedPanel) unlockedPanel->SetActive(true);
}

void LevelSelection::CloseUnlockedPanel() {
    calls::PlayMusic(Sound::BTNClickSFX);
    if (unlockedPanel) unlockedPanel->SetActive(false);
    LeftBtn();
}

void LevelSelection::LeftBtn() {
    SetObjectActive(RightPanel, false, this, "RightPanel");
    SetObjectActive(leftPanel, true, this, "leftPanel");
}

void LevelSelection::RightBtn() {
    SetObjectActive(RightPanel, true, this, "RightPanel");
    SetObjectActive(leftPanel, false, this, "leftPanel");
}

void LevelSelection::BtnBack() {
    calls::PlayMusic(Sound::BTNClickSFX);
    // The list hides itself only when the switch reports success, so a failed switch does not
    // leave the player without a panel.
    if (SwitchPanels(sharedcontent, this, "sharedcontent", {{MenuPanel::MainMenu, true}})) gameObject()->SetActive(false);
}

}  // namespace frontend
