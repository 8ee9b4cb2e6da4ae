#pragma once
// The level list: one button per level, unlocked from the stored counter,
// the grid scrolled so the newest unlocked level is in view, a rewarded
// video that unlocks the next level, and the start of a level (loading
// screen, then the gameplay scene after two seconds).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/ui.h"

namespace frontend {

class SharedContent;

class LevelSelection : public platform::Behaviour {
public:
    platform::Ref<SharedContent> sharedcontent;
    /// Level buttons in level order: entry k is level index k, labelled
    /// k + 1. Each has a Button, its label text as child 0 and its lock
    /// marker as child 1.
    std::vector<platform::Ref<platform::GameObject>> Levels;
    /// The grid holding the buttons: the parent of the first button.
    platform::Ref<platform::RectTransform> LevelsGridcontainer;
    /// The two pages of the list.
    platform::Ref<platform::GameObject> RightPanel;
    platform::Ref<platform::GameObject> leftPanel;
    /// Confirms a level unlocked by a video: the popup and its text
    /// ("LEVEL 6 IS UNLOCKED"); optional.
    platform::Ref<platform::GameObject> unlockedPanel;
    platform::Ref<platform::Text> unlockedText;

    /// The highest level index that can be shown unlocked: the last button's
    /// (every level of the game has one, the last level included).
    std::int32_t MaxShownUnlocked() const;
    /// Grid step per level of the scroll rule, canvas units.
    static constexpr float kScrollStep = 180;
    /// Seconds of game time between choosing a level and its scene loading.
    static constexpr float kLoadingWait = 2;

    /// Takes the grid, applies the unlocked states, labels the buttons.
    void Awake() override;
    /// Applies the unlocked states again.
    void OnEnable() override;

    // Button-bound.
    /// Starts level `LevelNo` (0-based).
    void LevelClicked(std::int32_t LevelNo);
    /// Rewarded video at LvlSelectionRewarded that unlocks the next level.
    void UnlockLevel();
    void LeftBtn();
    void RightBtn();
    void BtnBack();
    /// The unlock confirmation's OK: back to the level strip, where the new
    /// level's tile is.
    void CloseUnlockedPanel();

    /// Unlocks buttons 0..min(counter, last button) and scrolls the grid.
    void ApplyUnlockedStates();

    /// The grid's position on the canvas: the x of its pivot, canvas units
    /// from the canvas's left edge. The scroll rule sets it.
    static float GridX(const platform::RectTransform& grid);
    static void SetGridX(platform::RectTransform& grid, float x);

private:
    platform::Routine loadingPa();
    void OnRewardedUnlock(const std::string& adState);
    void Unlock(std::int32_t index);
};

}  // namespace frontend
