// The HUD and its panels: leaving the scene, the objective panel and the
// leg dialogue, and the two self-contained behaviours FTimer and
// vehicleResetMenu.
#include <gtest/gtest.h>

#include "gameplay/FTimer.h"
#include "gameplay/ObjConvo.h"
#include "gameplay/vehicleResetMenu.h"
#include "tests/gameplay/gameplay_fixture.h"

namespace citybus::test {
namespace {

using gameplay::SessionManager;
using gameplay::UIManager;

TEST_F(GameplayTest, OffAllPanelsHidesEveryPanelAndLeavesTheControlsAlone) {
    Play(SimpleLevel());
    // Trying both states shows that the controls are left as they were, not merely forced on or
    // off.
    for (bool controls : {true, false}) {
        Hud().ControllerUI->SetActive(controls);
        // Opens two panels that play does not leave open, so there is something for OffAllPanels
        // to hide.
        Hud().FPSPanel->SetActive(true);
        Hud().PausePanel->SetActive(true);
        Hud().OffAllPanels();
        EXPECT_EQ(Hud().ControllerUI->activeSelf(), controls);
        for (const char* panel : {"PausePanel", "LevelFailedPanel", "LevelCompletePanel", "ObjectivePanel", "FPSPanel",
                                  "LoadingPanel", "GamePlayPanel"})
            EXPECT_FALSE(Active(std::string("HUD/") + panel)) << panel;
    }
}

TEST_F(GameplayTest, NextLevelAdvancesUpToTheLastLevelAndReturnsToTheMenu) {
    struct Case {
        int level;
        int after;
    };
    // Levels count from 0, so of the 20 built below, 3 is a middle level and 19 is the last, which
    // has no successor and must stay 19.
    for (const Case c : {Case{3, 4}, Case{19, 19}}) {
        SCOPED_TRACE(c.level);
        Play(std::vector<scenes::LevelDef>(20, SimpleLevel()), c.level);
        SessionManager::GameComplete = true;
        // Leaves time for the complete panel to come up before its buttons are looked for.
        RunSeconds(5);
        // After the last level a closing screen comes first; its button goes
        // on as NEXT does.
        std::string next = "HUD/LevelCompletePanel/NextButton";
        if (c.level == SessionManager::TotalLevels) {
            EXPECT_FALSE(Active(next));
            ASSERT_TRUE(Click("HUD/LevelCompletePanel/FinishButton"));
            EXPECT_FALSE(Active("HUD/LevelCompletePanel"));
            EXPECT_NE(TextAt("HUD/ClosingPanel/Box/Summary").find("all 20 levels"), std::string::npos);
            next = "HUD/ClosingPanel/Box/ContinueButton";
        } else {
            EXPECT_FALSE(Active("HUD/LevelCompletePanel/FinishButton"));
        }
        ASSERT_TRUE(Active(next));
        ASSERT_TRUE(Click(next));
        // The second click does land, so the guard against going from 3 to 5 has to be in the
        // handler and not in a disabled button.
        EXPECT_TRUE(Click(next)) << "still clickable under the loading panel";
        EXPECT_EQ(SessionManager::CurrentLevel, c.after) << "a second press does not skip a level";
        EXPECT_EQ(UIManager::nextbtn, 1);
        EXPECT_TRUE(Active("HUD/LoadingPanel"));
        // 1.9 s and then 2.1 s bracket the two seconds the loading panel stays up before the menu
        // is loaded.
        RunSeconds(1.9);
        EXPECT_EQ(engine.activeScene().name(), "Gameplay");
        RunSeconds(0.2);
        EXPECT_EQ(engine.activeScene().name(), "MainMenu");
    }
}

TEST_F(GameplayTest, MainMenuClearsTheNextLevelMarkEvenFromAPausedGame) {
    // Set beforehand, so the 0 expected below can only come from the menu button.
    UIManager::nextbtn = 1;
    Play(SimpleLevel());
    ASSERT_TRUE(Click("HUD/GamePlayPanel/PauseButton"));
    ASSERT_TRUE(Click("HUD/PausePanel/MainMenuButton"));
    EXPECT_EQ(UIManager::nextbtn, 0);
    // Pausing stopped the clock, and the time scale is global, so it must be back at 1 before the
    // menu takes over.
    EXPECT_EQ(platform::Time::timeScale(), 1);
    RunSeconds(2.1);
    EXPECT_EQ(engine.activeScene().name(), "MainMenu");
    EXPECT_EQ(SessionManager::CurrentLevel, 0);
}

TEST_F(GameplayTest, OpeningObjectivePausesUntilClosedEvenAfterAPause) {
    scenes::LevelDef def = SimpleLevel();
    def.useObjective = true;
    def.Objective = "Go!";
    Play(def);
    EXPECT_EQ(platform::Time::timeScale(), 0);
    EXPECT_EQ(TextAt("HUD/ObjectivePanel/Dialog/ObjectiveText"), "Go!");
    EXPECT_FALSE(Active("HUD/ControllerUI"));
    EXPECT_FALSE(Active("HUD/GamePlayPanel"));
    ASSERT_TRUE(Click("HUD/ObjectivePanel/CloseButton"));
    EXPECT_EQ(platform::Time::timeScale(), 1);
    EXPECT_TRUE(Active("HUD/ControllerUI"));

    ASSERT_TRUE(Click("HUD/GamePlayPanel/PauseButton"));
    // The objective opens on top of a pause, so two things have stopped the clock. Closing it must
    // set the scale to 1, not bring back the 0 it found.
    Hud().ShowObjective("Later");
    ASSERT_TRUE(Click("HUD/ObjectivePanel/CloseButton"));
    EXPECT_EQ(platform::Time::timeScale(), 1);
    EXPECT_TRUE(Active("HUD/ControllerUI"));
    EXPECT_TRUE(Active("HUD/GamePlayPanel"));
}

TEST_F(GameplayTest, LegDialogueShowsOneLineAtATimeWithAlternatingPortraits) {
    scenes::LevelDef def = SimpleLevel();
    def.levelthing[0].useObjBefore = true;
    def.levelthing[0].Objectives = {"Boss: hello", "Me: hi", "Boss: drive"};
    Play(def);
    const char* lines[] = {"Boss: hello", "Me: hi", "Boss: drive"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The next line comes up during these frames, not within the click that closed the
        // previous one.
        Frames(2);
        EXPECT_EQ(TextAt("HUD/ObjectivePanel/Dialog/ObjectiveText"), lines[i]);
        // The portrait goes by the line's index: 0 and 2 show UserPortrait, 1 shows BossPortrait.
        EXPECT_EQ(Active("HUD/ObjectivePanel/Dialog/UserPortrait"), i % 2 == 0);
        EXPECT_EQ(Active("HUD/ObjectivePanel/Dialog/BossPortrait"), i % 2 == 1);
        // objconv is true while a line is up and false as soon as its panel closes, which lets the
        // next line follow.
        EXPECT_TRUE(gameplay::Level::objconv);
        Frames(2);
        EXPECT_EQ(TextAt("HUD/ObjectivePanel/Dialog/ObjectiveText"), lines[i]) << "waits for the panel to close";
        ASSERT_TRUE(Click("HUD/ObjectivePanel/CloseButton"));
        EXPECT_FALSE(gameplay::Level::objconv);
    }
    // A few extra frames make sure that no fourth panel opens and that the clock runs again.
    Frames(3);
    EXPECT_FALSE(Active("HUD/ObjectivePanel"));
    EXPECT_EQ(platform::Time::timeScale(), 1);
}

TEST(FTimer, FormatsMinutesAndSeconds) {
    struct Case {
        float seconds;
        const char* text;
    };
    // Fractions are cut off, not rounded: 59.9 stays "00:59". Minutes do not roll over into hours,
    // so 6000 s reads "100:00". For -5.3 the minutes are 0 and the seconds -5, already two
    // characters wide and so not padded.
    const Case cases[] = {{0, "00:00"},      {5.3f, "00:05"},    {59.9f, "00:59"}, {60, "01:00"},
                          {125.7f, "02:05"}, {3600, "60:00"},    {6000, "100:00"}, {-5.3f, "00:-5"}};
    for (const Case& c : cases) EXPECT_EQ(gameplay::FTimer::getFormatedTime(c.seconds), c.text) << c.seconds;
    // The number is a minimum width: "7" is filled with zeros to three characters, while "1234" is
    // longer than 2 and comes back whole.
    EXPECT_EQ(gameplay::FTimer::completeDigitWithFormat("7", 3), "007");
    EXPECT_EQ(gameplay::FTimer::completeDigitWithFormat("1234", 2), "1234");
}

TEST_F(EngineTest, FTimerRunsBothWaysAndShowsPlainValuesWhenSet) {
    gameplay::FTimer* timer = nullptr;
    platform::Text* text = nullptr;
    engine.BuildScene("T", [&](platform::Scene&) {
        auto* go = platform::GameObject::Create("Timer");
        text = go->AddComponent<platform::Text>();
        timer = go->AddComponent<gameplay::FTimer>();
        timer->timeText = text;
    });
    // setTimer writes the value as a plain number. The minutes and seconds format appears only
    // once the timer runs.
    timer->setTimer(90);
    EXPECT_EQ(text->text, "90");
    timer->setTimer(2.5f);
    EXPECT_EQ(text->text, "2.5");
    timer->startTimer(58);
    // 58 + 2.5 is 60.5 s, which passes the minute and reads "01:00".
    RunSeconds(2.5);
    EXPECT_EQ(text->text, "01:00");
    timer->stopTimer();
    RunSeconds(1);
    EXPECT_EQ(text->text, "01:00");
    timer->setReverseCounter(1);
    // Counting down from 1 for three seconds ends near -2. The limit of -1.5 leaves room for the
    // length of a frame.
    RunSeconds(3);
    EXPECT_LT(timer->getCurrentTime(), -1.5f) << "a reverse timer runs on below zero";
    timer->resetTimer();
    EXPECT_EQ(text->text, "0");
    EXPECT_EQ(timer->getCurrentTime(), 0);
}

TEST_F(EngineTest, VehicleResetMenuReturnsToWhereTheScenePutItAndFollowsItsSelection) {
    platform::GameObject* selection = nullptr;
    platform::GameObject* panel = nullptr;
    engine.BuildScene("T", [&](platform::Scene&) {
        selection = platform::GameObject::Create("VehicleSelection");
        panel = platform::GameObject::Create("ResetMenu");
        panel->transform()->SetLocalPosition({40, 10, 0});
        panel->AddComponent<gameplay::vehicleResetMenu>()->vehicleSelec = selection;
    });
    // One frame in the built position, before the panel is moved, so the menu can settle where the
    // scene put it.
    Frames(1);
    panel->transform()->SetLocalPosition({0, -300, 0});  // slid away by the menu
    panel->SetActive(false);
    // Stops the clock, so the 1 expected below must come from the panel being activated.
    platform::Time::SetTimeScale(0);
    panel->SetActive(true);
    // No frame has run since the activation, so position and time scale are restored as part of
    // it.
    EXPECT_EQ(panel->transform()->localPosition(), glm::vec3(40, 10, 0));
    EXPECT_EQ(platform::Time::timeScale(), 1);
    Frames(1);
    EXPECT_TRUE(panel->activeSelf());
    // The panel checks its selection each frame, so it closes on the next one and not within this
    // call.
    selection->SetActive(false);
    Frames(1);
    EXPECT_FALSE(panel->activeSelf());
}

}  // namespace
}  // namespace citybus::test
