/*
 * Checks the level list of the main menu against the stored counter of unlocked levels. Each test
 * opens the menu with a counter in the store, activates the list, presses its controls and reads
 * back the buttons, the panels and the counter. The counter is the 0-based index of the last open
 * level, while labels and messages show numbers one higher. Activating the list is what applies
 * the counter, so a test has to store it first. A rewarded video can raise it by one, and choosing
 * a level leads through the loading screen to the gameplay scene.
 */
#include "frontend/LevelSelection.h"

#include <gtest/gtest.h>

#include <string>

#include "frontend/PlayerPrefz.h"
#include "tests/frontend/menu_fixture.h"

namespace {

using frontend::LevelSelection;
using frontend::PlayerPrefz;

class LevelList : public citybus::test::MenuTest {
protected:
    void OpenLevels() {
        OpenMenu();
        levels->gameObject()->SetActive(true);
    }
    // A button counts as unlocked only when its second child is hidden and it can also be pressed.
    // If the two disagree, it counts as locked.
    static bool Unlocked(const platform::GameObject* button) {
        return !button->transform()->GetChild(1)->gameObject()->activeSelf() &&
               button->GetComponent<platform::Button>()->interactable;
    }
    /// Index of the last unlocked button, checking every button below it is
    /// unlocked and every one above it locked.
    int LastUnlocked() const {
        // Starts at -1, so button 0 is accepted as the first and -1 is returned when none is open.
        // With buttons 0, 1 and 3 open the result is 1, and button 3 is reported as a failure.
        int last = -1;
        for (size_t k = 0; k < levels->Levels.size(); ++k) {
            const bool open = Unlocked(levels->Levels[k]);
            if (open && last == static_cast<int>(k) - 1) last = static_cast<int>(k);
            else if (open) ADD_FAILURE() << "button " << k << " unlocked after a locked one";
        }
        return last;
    }
    float GridX() const { return LevelSelection::GridX(*levels->LevelsGridcontainer); }
};

TEST_F(LevelList, TheStoredCounterUnlocksUpToTheLastLevelAndScrollsTheGrid) {
    struct Case {
        int counter;  // -1: never stored
        int lastUnlocked;
        bool moved;
        float gridX;
    };
    // The grid stays put up to counter 4. From 5 on its offset is -180 for each open level: 6 x
    // -180 = -1080 for counter 5, and 20 x -180 = -3600 for counter 19. With nothing stored, level
    // 0 is open.
    const Case cases[] = {
        // Every level has a button: the stored counter of the last level
        // opens all twenty.
        {-1, 0, false, 0}, {4, 4, false, 0}, {5, 5, true, -1080}, {7, 7, true, -1440}, {19, 19, true, -3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("counter " + std::to_string(c.counter));
        platform::PlayerPrefs::DeleteAll();
        if (c.counter >= 0) platform::PlayerPrefs::SetInt("CUNLOCKEDLEVELS", c.counter);
        OpenMenu();
        // The grid is the first button's parent, placed 100 units left of
        // the panel's left edge by the fixture.
        levels->Levels.front()->transform()->parent()->gameObject()->GetComponent<platform::RectTransform>()
            ->anchoredPosition.x = -100;
        levels->gameObject()->SetActive(true);
        ASSERT_TRUE(levels->LevelsGridcontainer);
        EXPECT_EQ(LastUnlocked(), c.lastUnlocked);
        // The -100 put there above equals none of the offsets in the table, so a grid left alone
        // can be told from one moved to any of them, 0 included.
        EXPECT_FLOAT_EQ(GridX(), c.moved ? c.gridX : -100.0f);
        EXPECT_TRUE(log->Contains("Value of Level" + std::to_string(c.lastUnlocked)));
        // Labels are the 1-based numbers, in black.
        auto* label = levels->Levels[6]->transform()->GetChild(0)->gameObject()->GetComponent<platform::Text>();
        EXPECT_EQ(label->text, "7");
        EXPECT_EQ(label->color, platform::Color::Black());
    }
}

TEST_F(LevelList, ARewardedUnlockRaisesTheCounterOnlyWhenCompletedAndBelowTheButtons) {
    AddAdsManager();
    struct Case {
        int counter;
        const char* adState;
        int counterAfter;
        int lastUnlocked;
    };
    const Case cases[] = {
        {3, kComplete, 4, 4},
        {3, "incentivized_result_skipped", 3, 3},
        {17, kComplete, 18, 18},
        {18, kComplete, 19, 19},  // the last locked button: the last level
        {19, kComplete, 19, 19},  // every level open: nothing unlocked, nothing reported
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("counter " + std::to_string(c.counter) + " " + c.adState);
        platform::PlayerPrefs::SetInt("CUNLOCKEDLEVELS", c.counter);
        OpenLevels();
        // Cleared after the list has opened, so only lines from the unlock are counted: two for a
        // level that was unlocked and none otherwise.
        log->Clear();
        levels->UnlockLevel();
        EXPECT_EQ(ads->rewardedRequests().back(), ads::PlaceholderName::LvlSelectionRewarded);
        Reward(c.adState);
        EXPECT_EQ(PlayerPrefz::GetTotalUnlockedLevels(), c.counterAfter);
        EXPECT_EQ(LastUnlocked(), c.lastUnlocked);
        EXPECT_EQ(log->Count("Level Unlocked"), c.counterAfter != c.counter ? 2 : 0);
    }
}

TEST_F(LevelList, WithoutAnAdsManagerTheRewardedUnlockIsSkipped) {
    OpenLevels();
    levels->UnlockLevel();
    Frames(2);
    // With nobody to show a video the call comes back without an unlock, and only level 0 stays
    // open.
    EXPECT_EQ(PlayerPrefz::GetTotalUnlockedLevels(), 0);
    EXPECT_EQ(LastUnlocked(), 0);
}

TEST_F(LevelList, ChoosingALevelShowsTheLoadingScreenAndLoadsGameplayAfterTwoSeconds) {
    AddAdsManager();
    OpenLevels();
    platform::Time::SetTimeScale(0);  // as a paused level may leave it
    levels->LevelClicked(3);
    EXPECT_EQ(gameplay::SessionManager::CurrentLevel, 3);
    EXPECT_TRUE(loading->activeSelf());
    EXPECT_EQ(platform::Time::timeScale(), 1.0f);
    EXPECT_EQ(Interstitials(ads::PlaceholderName::LvlSelectNext), 1);

    // The two checks lie on either side of the two seconds: at 1.9 s the menu is still the active
    // scene, and at 2.1 s it is gameplay.
    RunSeconds(1.9);
    EXPECT_EQ(platform::SceneManager::GetActiveScene().name(), "MainMenu");
    RunSeconds(0.2);
    EXPECT_EQ(platform::SceneManager::GetActiveScene().name(), "Gameplay");
}

TEST_F(LevelList, AVideoUnlockIsConfirmedAndItsOkGoesBackToTheLevels) {
    AddAdsManager();
    struct Case {
        int counter;
        const char* adState;
        const char* confirms;  // nullptr: no confirmation
    };
    // Counter 3 rises to 4, and the level with index 4 is the fifth, hence "LEVEL 5".
    const Case cases[] = {
        {3, kComplete, "LEVEL 5 IS UNLOCKED"},
        {3, "incentivized_result_skipped", nullptr},
        {19, kComplete, nullptr},  // nothing was left to unlock
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("counter " + std::to_string(c.counter) + " " + c.adState);
        platform::PlayerPrefs::SetInt("CUNLOCKEDLEVELS", c.counter);
        OpenLevels();
        platform::GameObject* panel = platform::GameObject::CreateInactive("UnlockedPanel", levels->transform());
        // Made anew for each row and inactive, so a panel found active was opened by this row's
        // reward.
        levels->unlockedPanel = panel;
        levels->unlockedText = platform::GameObject::Create("Text", panel->transform())->AddComponent<platform::Text>();
        // Leaves the first page, so that the return to it after the confirmation is closed can be
        // seen.
        levels->RightBtn();  // the page with the video
        levels->UnlockLevel();
        Reward(c.adState);
        EXPECT_EQ(panel->activeSelf(), c.confirms != nullptr);
        if (!c.confirms) continue;
        EXPECT_EQ(levels->unlockedText->text, c.confirms);
        levels->CloseUnlockedPanel();
        EXPECT_FALSE(panel->activeSelf());
        EXPECT_TRUE(Active(levels->leftPanel)) << "back on the strip, where the new tile is";
        EXPECT_FALSE(Active(levels->RightPanel));
    }
}

TEST_F(LevelList, PagesAndBackSwitchPanels) {
    OpenLevels();
    levels->RightBtn();
    EXPECT_TRUE(Active(levels->RightPanel));
    EXPECT_FALSE(Active(levels->leftPanel));
    levels->LeftBtn();
    EXPECT_FALSE(Active(levels->RightPanel));
    EXPECT_TRUE(Active(levels->leftPanel));
    levels->BtnBack();
    EXPECT_FALSE(Active(levels));
    EXPECT_TRUE(Active(mainMenu));
}

}  // namespace
