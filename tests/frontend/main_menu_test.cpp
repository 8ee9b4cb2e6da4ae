/*
 * Drives the main menu, its exit confirmation and the game mode panel through the same calls the
 * buttons make, and checks which panel is active afterwards. Two static values outside the menu
 * steer or record the flow: `nextbtn` sends the player straight to the level list and holds back
 * the Play interstitial, and `CurrentLevel` receives the chosen game mode. Both outlive a scene,
 * so the tests set them explicitly and put them back to 0.
 */
#include "frontend/MainMenuController.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "frontend/GameModesController.h"
#include "frontend/PlayerPrefz.h"
#include "platform/input/input.h"
#include "platform/image/texture.h"
#include "tests/frontend/menu_fixture.h"

namespace {

using frontend::GameModesController;

class MainMenu : public citybus::test::MenuTest {};

TEST_F(MainMenu, BackFromTheNextLevelButtonOpensTheLevelListWithoutAnInterstitialUntilTheFlagClears) {
    AddAdsManager();
    // Must be set before the menu opens, as the opening decides which panel comes first.
    gameplay::UIManager::nextbtn = 1;
    OpenMenu();
    EXPECT_TRUE(Active(levels));
    EXPECT_FALSE(Active(mainMenu));

    // Back to the main menu and Play again: the flag is still set.
    levels->BtnBack();
    mainMenu->openVehicalSelection();
    EXPECT_TRUE(Active(levels));
    EXPECT_EQ(gameplay::UIManager::nextbtn, 1);
    // The ad is held back for as long as the flag is set, not just for the first visit to the
    // level list.
    EXPECT_EQ(Interstitials(ads::PlaceholderName::MainMenuPlay), 0);

    // The HUD's main-menu button clears it.
    gameplay::UIManager::nextbtn = 0;
    OpenMenu();
    EXPECT_TRUE(Active(mainMenu));
    EXPECT_FALSE(Active(levels));
    mainMenu->openVehicalSelection();
    EXPECT_TRUE(Active(levels));
    EXPECT_EQ(Interstitials(ads::PlaceholderName::MainMenuPlay), 1);
}

TEST_F(MainMenu, TheBackKeyOpensTheExitConfirmationOnEveryPanel) {
    platform::InputState input;
    engine.AddSystem(&input);
    OpenMenu();
    // The key is held for one frame and released for the next, so that the following case sees a
    // new press rather than a key still held.
    auto pressBack = [&] {
        input.SetKey(platform::KeyCode::Escape, true);
        Frames(1);
        input.SetKey(platform::KeyCode::Escape, false);
        Frames(1);
    };
    struct Case {
        const char* panel;
        std::function<void()> open;
    };
    // The lambdas read the fixture's panel pointers when they run, which is after OpenMenu in the
    // loop, so they act on the menu just opened.
    const Case cases[] = {
        {"main menu", [] {}},
        {"help", [&] { mainMenu->openTuttorialPanel(); }},
        {"vehicles", [&] { garage->gameObject()->SetActive(true); }},
        {"vehicles with the purchase popup", [&] {
             garage->gameObject()->SetActive(true);
             garage->buyBtnClick(1);
         }},
        {"levels", [&] { mainMenu->openVehicalSelection(); }},
        {"loading", [&] { loading->SetActive(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        OpenMenu();
        c.open();
        // Each case starts from a newly opened menu; the assertion makes sure the panel shown by
        // the previous case is not mistaken for this one's.
        ASSERT_FALSE(exitPanel->activeSelf());
        pressBack();
        EXPECT_TRUE(exitPanel->activeSelf());
    }
    // `input` is a local object, so the engine has to let go of its pointer before the test
    // returns.
    engine.RemoveSystem(&input);
}

TEST_F(MainMenu, WatchVideoGrantsItsRewardWithoutAVideo) {
    OpenMenu();
    // The fraction is cut off, not rounded: 100.7 pays 100, where rounding would pay 101.
    mainMenu->watchVideoReward = 100.7f;
    mainMenu->wathcVideo();
    EXPECT_EQ(frontend::PlayerPrefz::GetTotalCash(), 100);
}

// Builds only the mode panel and an inactive vehicle panel, without the full menu scene. The
// sprites are declared below but have initialisers, so they exist before the constructor body uses
// them.
class GameModes : public citybus::test::EngineTest {
protected:
    GameModes() {
        engine.BuildScene("MainMenu", [&](platform::Scene&) {
            auto* root = platform::GameObject::Create("MainMenu");
            shared = root->AddComponent<frontend::SharedContent>();
            auto* panel = platform::GameObject::Create("GameModes", root->transform());
            modes = panel->AddComponent<GameModesController>();
            modes->sharedContent = shared;
            freeImage = platform::GameObject::Create("Free", panel->transform())->AddComponent<platform::Image>();
            challengeImage = platform::GameObject::Create("Challenge", panel->transform())->AddComponent<platform::Image>();
            // The controller is given only the selected pictures, so the normal ones it later
            // restores must come from the images themselves.
            freeImage->sprite = freeNormal;
            challengeImage->sprite = challengeNormal;
            modes->freeModeImg = freeImage;
            modes->chellangeModeImg = challengeImage;
            modes->freeModeSpriteSelected = freeSelected;
            modes->chellangeModeSpriteSelected = challengeSelected;
            vehicles = platform::GameObject::CreateInactive("VehicalSelection", root->transform());
            shared->vehicalSelection = vehicles->AddComponent<frontend::VehicalSelectionController>();
        });
        Frames(1);
    }
    // Each call makes a separate object, and the tests compare pointers, so a single pixel is
    // enough to tell the pictures apart.
    static std::shared_ptr<platform::Sprite> Sprite() {
        return platform::Sprite::Create(std::make_shared<platform::Texture2D>(1, 1));
    }

    std::shared_ptr<platform::Sprite> freeNormal = Sprite(), freeSelected = Sprite(), challengeNormal = Sprite(),
                                      challengeSelected = Sprite();
    frontend::SharedContent* shared = nullptr;
    GameModesController* modes = nullptr;
    platform::Image* freeImage = nullptr;
    platform::Image* challengeImage = nullptr;
    platform::GameObject* vehicles = nullptr;
};

TEST_F(GameModes, SelectingAModeShowsOnlyItsSelectedPictureAndOverwritesTheLevel) {
    struct Case {
        int mode;
        bool freeSelectedShown, challengeSelectedShown;
    };
    // In sequence: the second selection must undo the first.
    const Case cases[] = {{1, false, true}, {0, true, false}, {7, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        modes->selectGameMode(c.mode);
        EXPECT_EQ(gameplay::SessionManager::CurrentLevel, c.mode);
        EXPECT_EQ(freeImage->sprite, c.freeSelectedShown ? freeSelected : freeNormal);
        EXPECT_EQ(challengeImage->sprite, c.challengeSelectedShown ? challengeSelected : challengeNormal);
    }
    // The static level would otherwise carry 7 into the tests that follow.
    gameplay::SessionManager::CurrentLevel = 0;
}

TEST_F(GameModes, NextWaitsForAChosenMode) {
    modes->openVehicalSelections();
    EXPECT_TRUE(modes->gameObject()->activeSelf());
    EXPECT_FALSE(vehicles->activeSelf());
    // Mode 0 is a real choice. A check for a non-zero level would not notice it, so the panel has
    // to know that a mode was selected.
    modes->selectGameMode(0);
    modes->openVehicalSelections();
    EXPECT_FALSE(modes->gameObject()->activeSelf());
    EXPECT_TRUE(vehicles->activeSelf());
    gameplay::SessionManager::CurrentLevel = 0;
}

}  // namespace
