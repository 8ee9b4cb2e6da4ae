// Level start: the session reset, the level files, the placement of the first
// leg and how broken level data is contained.
#include <gtest/gtest.h>

#include "gameplay/ArrowLookAt.h"
#include "gameplay/LevelManager.h"
#include "scenes/scenes.h"
#include "tests/gameplay/gameplay_fixture.h"

namespace citybus::test {
namespace {

using gameplay::SessionManager;
using platform::LogLevel;

TEST_F(GameplayTest, SessionIsResetAtEveryLevelStartWhileCurrentLevelSurvivesLoads) {
    scenes::RegisterGameplayScene(engine);
    // A level other than 0, so that a reset which wrongly included CurrentLevel would show.
    SessionManager::CurrentLevel = 5;
    // The second round starts from the menu scene with the session dirtied again, so a reset that
    // works just once per process would fail.
    for (int round = 0; round < 2; ++round) {
        // Whatever the previous level left behind.
        SessionManager::VehicleNo = 2;
        SessionManager::Checkpoint = 4;
        SessionManager::GameComplete = true;
        SessionManager::timeI = 7;
        SessionManager::killedEnemy = 10;
        SessionManager::publicHold = 3;
        SessionManager::hitbik = SessionManager::hitcar = SessionManager::hitBus = 9;
        SessionManager::publicpunch = SessionManager::publicCatch = SessionManager::CarSnatch = 9;

        // The values are checked straight after the load, before a frame has run, so the reset has
        // to happen while the scene is being created. Code that runs in the first frame can then
        // rely on a clean session.
        ASSERT_TRUE(engine.LoadSceneImmediate(scenes::kGameplayScene));
        EXPECT_EQ(SessionManager::CurrentLevel, 5);
        EXPECT_EQ(SessionManager::VehicleNo, 0);
        EXPECT_EQ(SessionManager::Checkpoint, 0);
        EXPECT_FALSE(SessionManager::GameComplete);
        EXPECT_FALSE(SessionManager::GameStart) << "set by the flow controller's first frame, not at creation";
        EXPECT_EQ(SessionManager::timeI, 0);
        EXPECT_EQ(SessionManager::killedEnemy, 0);
        // This value is cleared to -1 where the other numbers go to 0, so zeroing everything alike
        // would break it.
        EXPECT_EQ(SessionManager::publicHold, -1);
        for (int counter : {SessionManager::hitbik, SessionManager::hitcar, SessionManager::hitBus,
                            SessionManager::publicpunch, SessionManager::publicCatch, SessionManager::CarSnatch})
            EXPECT_EQ(counter, 0);
        Frames(1);
        EXPECT_TRUE(SessionManager::GameStart);
        // The frame after this call lets the requested scene change happen before CurrentLevel is
        // checked again.
        engine.LoadScene("MainMenu");
        Frames(1);
        EXPECT_EQ(SessionManager::CurrentLevel, 5);
    }
}

// Needs no engine. The loader returns its findings in a vector, and each one counts as a failure
// here, including notes about unknown fields that a game could run with.
TEST(LevelFiles, EveryFileLoadsWithoutDiagnostics) {
    std::vector<scenes::LevelDiagnostic> diagnostics;
    const auto levels = scenes::LoadLevelFiles(scenes::LevelsDirectory(), scenes::kLevelCount, diagnostics);
    for (const auto& d : diagnostics) ADD_FAILURE() << d.message;
    // The literal 20 is separate from kLevelCount, so changing the constant without meaning to is
    // noticed here.
    ASSERT_EQ(levels.size(), 20u);
    for (const auto& level : levels) {
        EXPECT_TRUE(level.loaded) << level.file;
        EXPECT_FALSE(level.levelthing.empty()) << level.file;
        EXPECT_GT(level.botBudgetSeconds, 0) << level.file;
    }
}

TEST_F(GameplayTest, EveryLevelStartsAndRunsWithoutErrors) {
    scenes::RegisterGameplayScene(engine);
    for (int i = 0; i < scenes::kLevelCount; ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        // Cleared before the load, so that messages logged while the level is being built are
        // judged as well and those of the previous level are not.
        log->Clear();
        SessionManager::CurrentLevel = i;
        ASSERT_TRUE(engine.LoadSceneImmediate(scenes::kGameplayScene));
        // Pads to two digits: 7 gives "Level_0" + "7" = "Level_07" and 12 gives "Level_12". The
        // scene objects must follow the same scheme.
        const std::string name = (i < 10 ? "Level_0" : "Level_") + std::to_string(i);
        ASSERT_TRUE(Active(name));
        EXPECT_EQ(CurrentLevel().gameObject()->name, name);
        // Close an opening objective if there is one, then let it run.
        Frames(1);
        if (Active("HUD/ObjectivePanel")) {
            EXPECT_TRUE(Click("HUD/ObjectivePanel/CloseButton"));
        }
        RunSeconds(2);
        // Anything above Info fails, so a level that merely logs a warning is not accepted either.
        for (const auto& line : log->Lines()) {
            if (line.level != LogLevel::Info) ADD_FAILURE() << line.message;
        }
        // Compares the count taken at level start with the number of legs in the level's
        // definition, so a leg dropped during the build would show.
        EXPECT_EQ(SessionManager::TotolVehicleInLevel,
                  static_cast<int>(scenes::GameplayLevels()[static_cast<size_t>(i)].levelthing.size()));
    }
}

TEST(LevelFiles, FieldErrorsNameTheFileAndTheField) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // The messages carry the full path with the leg's index, such as levelthing[0].Player.kind, so
    // a designer can find the place in a long file. "usehitBik" stands for a misspelt flag: it is
    // reported, because silently skipping it would leave the level without its task.
    const Case cases[] = {
        {R"({"levelthing": [{"Player": {"kind": "tram"}, "StartingPoint": [0, 0, 0], "ParkingPoint": [0, 0, 9]}]})",
         "level_04.json: levelthing[0].Player.kind: expected \"bus\", \"car\", \"bike\" or \"prop\""},
        {R"({"useTime": "yes", "levelthing": []})", "level_04.json: useTime: expected true or false"},
        {R"({"levelthing": [{"Player": [0, 0, 0], "StartingPoint": {"position": [1, 2]}, "ParkingPoint": [0, 0, 1]}]})",
         "level_04.json: levelthing[0].StartingPoint.position: expected an array of 3 numbers"},
        {R"({"usehitBik": true, "levelthing": []})", "level_04.json: usehitBik: unknown field, ignored"},
        {R"({"bikehits": 2.5, "levelthing": []})", "level_04.json: bikehits: expected a whole number of at least 0"},
        {"{ not json", "level_04.json: not valid JSON"},
    };
    for (const Case& c : cases) {
        std::vector<scenes::LevelDiagnostic> out;
        scenes::ParseLevelFile(c.text, "level_04.json", out);
        bool found = false;
        // rfind with position 0 is a starts-with test, so a message may go on with further detail.
        // One matching diagnostic is enough; the same text may produce others.
        for (const auto& d : out) found = found || d.message.rfind(c.expected, 0) == 0;
        EXPECT_TRUE(found) << c.text;
    }
}

TEST_F(GameplayTest, FirstLegIsPlacedAndKillLevelsAimAtTheFirstEnemy) {
    scenes::LevelDef def = SimpleLevel();
    def.KillEnemy = true;
    def.Enemies = {{{10, 0, 10}, {}}, {{20, 0, 20}, {}}};
    Play(def);
    const gameplay::Level::CarsData& leg = CurrentLevel().levelthing[0];
    // The vehicle and marker positions are those of SimpleLevel, which the test leaves as they
    // are. Kill levels still get the normal placement; what differs is the arrow.
    EXPECT_EQ(leg.Player->transform()->position(), glm::vec3(3, 0, -50));
    platform::Transform* marker = CurrentLevel().ParkingSprite->transform();
    EXPECT_EQ(marker->position(), glm::vec3(5, 0, 60));
    EXPECT_NEAR(marker->eulerAngles().y, 90, 1e-3) << "level start copies the rotation too";
    EXPECT_EQ(SessionManager::TotalEnemy, 2);
    // The arrow is expected on the first enemy of the list and not on the parking marker.
    EXPECT_EQ(gameplay::ArrowLookAt::instance->Target.Get(), CurrentLevel().Enemies[0].Get());
}

TEST_F(GameplayTest, ExtraObjectsMoveOntoTheStartPointsChildrenExceptOnTutorials) {
    for (bool tutorial : {false, true}) {
        scenes::LevelDef def = SimpleLevel();
        def.UseTutorial = tutorial;
        scenes::LegDef& leg = def.levelthing[0];
        leg.useMoveExtrathings = true;
        // Objects and children are paired by index: the object at x 300 goes to the first child,
        // at z -40, and the one at x 306 to the second, at z -30. On a tutorial both keep the
        // positions written in the level.
        leg.StartingPoint.children = {{{10, 0, -40}, {0, 90, 0}}, {{10, 0, -30}, {}}};
        leg.extrathings = {{scenes::PropKind::Car, {{300, 0, 300}, {}}}, {scenes::PropKind::Car, {{306, 0, 300}, {}}}};
        Play(def);
        const auto& things = CurrentLevel().levelthing[0].extrathings;
        EXPECT_EQ(things[0]->transform()->position(), tutorial ? glm::vec3(300, 0, 300) : glm::vec3(10, 0, -40));
        EXPECT_EQ(things[1]->transform()->position(), tutorial ? glm::vec3(306, 0, 300) : glm::vec3(10, 0, -30));
    }
}

TEST_F(GameplayTest, StartPointWithTooFewChildrenLogsOneErrorAndMovesTheRest) {
    scenes::LevelDef def = SimpleLevel();
    scenes::LegDef& leg = def.levelthing[0];
    leg.useMoveExtrathings = true;
    leg.StartingPoint.children = {{{10, 0, -40}, {}}, {{10, 0, -30}, {}}};
    // The objects stand at x 300, 301 and 302, so each can be recognised by its position
    // afterwards.
    for (int i = 0; i < 3; ++i) leg.extrathings.push_back({scenes::PropKind::Car, {{300.0f + i, 0, 300}, {}}});
    // The broken level sits at index 4 behind four good ones, so the number in the logged message
    // must come from CurrentLevel.
    std::vector<scenes::LevelDef> levels(5, SimpleLevel());
    levels[4] = def;
    Play(levels, 4);
    // A whole second of frames is run before counting, so an error repeated every frame would push
    // the count above one.
    RunSeconds(1);
    EXPECT_EQ(log->CountLevel(LogLevel::Error), 1);
    EXPECT_EQ(log->Count("Level 4: start point has 2 children but extrathings has 3; extra objects not moved"), 1);
    const auto& things = CurrentLevel().levelthing[0].extrathings;
    // The two objects that have a child are moved, the last of them checked here. The third has no
    // partner and stays at x 302.
    EXPECT_EQ(things[1]->transform()->position(), glm::vec3(10, 0, -30));
    EXPECT_EQ(things[2]->transform()->position(), glm::vec3(302, 0, 300));
}

TEST_F(GameplayTest, CurrentLevelBeyondTheListLogsOneErrorAndTheSceneRuns) {
    // Index 7 in a list of three. The scene has to come up without a level, so code that runs in
    // it must cope with Level::instance being empty.
    Play(std::vector<scenes::LevelDef>(3, SimpleLevel()), 7);
    RunSeconds(1);
    EXPECT_EQ(log->CountLevel(LogLevel::Error), 1);
    EXPECT_EQ(log->Count("Level 7: CurrentLevel is outside LevelData (3 levels); no level is played"), 1);
    EXPECT_FALSE(gameplay::Level::instance);
    // The HUD has to stay usable, so that the player can still open the pause menu and is not
    // stuck in a scene without a level.
    EXPECT_TRUE(Click("HUD/GamePlayPanel/PauseButton"));
    EXPECT_TRUE(Active("HUD/PausePanel"));
}

TEST_F(GameplayTest, LegCutscenesStartHiddenOrPlayAtLevelStartAsTheLegSays) {
    struct Case {
        bool useCutscene;
        bool playLast;
        bool visibleAtStart;
    };
    // Three cases: the cutscene plays at the start, is kept for the end of the leg, or is not used
    // at all. It is visible in the first frame just in the first case.
    for (const Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
        scenes::LevelDef def = SimpleLevel();
        scenes::LegDef& leg = def.levelthing[0];
        leg.useCutscene = c.useCutscene;
        leg.playCutscenelast = c.playLast;
        leg.CutsCenetime = 2;
        leg.Cutscene = scenes::Pose{{0, 0, 0}, {}};
        // Uses Build, not Play, because the cutscene object has to be changed before the first
        // frame runs.
        Build({def});
        platform::GameObject* cutscene = CurrentLevel().levelthing[0].Cutscene->gameObject();
        if (!c.useCutscene) cutscene->SetActive(true);  // as a designer may leave it
        Frames(1);
        EXPECT_EQ(cutscene->activeSelf(), c.visibleAtStart) << c.useCutscene << c.playLast;
        // 2.1 s is just past the CutsCenetime of 2, so the playing cutscene must have ended. The
        // other two cases show that nothing turns theirs on meanwhile.
        RunSeconds(2.1);
        EXPECT_FALSE(cutscene->activeSelf());
    }
}

TEST_F(GameplayTest, NextLegMovesTheMarkerButKeepsItsRotationAndShowsTheRoute) {
    scenes::LevelDef def = SimpleLevel();
    // The second leg is a copy of the first that changes the parking point and adds a route with
    // one checkpoint.
    scenes::LegDef second = def.levelthing[0];
    second.ParkingPoint = {{65, 0, 120}, {0, 0, 0}};
    second.Prntcheckpoints = std::vector<scenes::Pose>{{{63, 0, 80}, {}}};
    def.levelthing.push_back(second);
    Play(def);
    gameplay::Level& level = CurrentLevel();
    platform::Transform* route = level.levelthing[1].Prntcheckpoints.Get();
    EXPECT_FALSE(route->gameObject()->activeSelf());
    // Sets up what the caller leaves behind: VehicleNo already points to the new leg, and
    // Checkpoint still holds progress from the old one. SetNextPOsitions reads the first and must
    // clear the second, or the new route would start at its third point.
    SessionManager::Checkpoint = 2;
    SessionManager::VehicleNo = 1;
    level.SetNextPOsitions();
    EXPECT_EQ(SessionManager::Checkpoint, 0);
    EXPECT_TRUE(route->gameObject()->activeSelf());
    EXPECT_EQ(gameplay::ArrowLookAt::instance->Target.Get(), route->GetChild(0));
    EXPECT_EQ(level.ParkingSprite->transform()->position(), glm::vec3(65, 0, 120));
    // The marker still has the 90 degrees from level start although the second parking point is
    // turned to 0; just the position is taken over.
    EXPECT_NEAR(level.ParkingSprite->transform()->eulerAngles().y, 90, 1e-3);
}

TEST_F(GameplayTest, CutsceneHidesWhatItShowedEvenAfterTheLegChanged) {
    scenes::LevelDef def = SimpleLevel();
    def.levelthing[0].useCutscene = true;
    def.levelthing[0].CutsCenetime = 2;
    def.levelthing[0].Cutscene = scenes::Pose{};
    def.levelthing.push_back(SimpleLevel().levelthing[0]);
    // The second leg gets a cutscene object too. If the timer looked up the current leg when it
    // ends, it would find this valid object, hide it and leave the first one on screen.
    def.levelthing[1].Cutscene = scenes::Pose{};
    Play(def);
    platform::GameObject* first = CurrentLevel().levelthing[0].Cutscene->gameObject();
    ASSERT_TRUE(first->activeSelf());
    // The leg changes while the 2 s timer of the first cutscene is still running.
    SessionManager::VehicleNo = 1;
    CurrentLevel().SetNextPOsitions();
    RunSeconds(2.1);
    EXPECT_FALSE(first->activeSelf());
}

}  // namespace
}  // namespace citybus::test

namespace citybus::test {
namespace {

TEST_F(GameplayTest, TutorialLevelsShowOnlyTheirControlsAndTheirOverlay) {
    scenes::LevelDef def = SimpleLevel();
    def.UseTutorial = true;
    def.punchpublic = true;
    def.VehicleDriveActive = false;
    def.Tutorial = "Tap PUNCH";
    def.IndicationCatch = scenes::Pose{};
    Play(def);
    EXPECT_TRUE(Active("HUD/ControllerUI/Punch"));
    EXPECT_FALSE(Active("HUD/ControllerUI/HitCar"));
    EXPECT_FALSE(Active("HUD/ControllerUI/CatchnThrow"));
    EXPECT_FALSE(Active("HUD/ControllerUI/Jump"));
    EXPECT_FALSE(gameplay::GamePlayManager::allowEnteringVehicles);
    // The overlay is found by level number; a single definition plays as level 0, hence Level_00.
    EXPECT_EQ(TextAt("HUD/Tutorials/Level_00/TutorialText"), "Tap PUNCH");

    // The catch cue follows a catch by 3 seconds of game time.
    gameplay::Level& level = CurrentLevel();
    // Starts the coroutine directly, so the delay can be tested without staging a catch.
    level.StartCoroutine(level.HoldButtonIndication());
    // With the clock stopped, 5 s of frames must not use up the delay. Once it runs again the cue
    // is still hidden after 2.9 s and shown after 3.1 s.
    platform::Time::SetTimeScale(0);
    RunSeconds(5);
    EXPECT_FALSE(level.IndicationCatch->activeSelf());
    platform::Time::SetTimeScale(1);
    RunSeconds(2.9);
    EXPECT_FALSE(level.IndicationCatch->activeSelf());
    RunSeconds(0.2);
    EXPECT_TRUE(level.IndicationCatch->activeSelf());

    // A level that is not a tutorial lets the player in again.
    Play(SimpleLevel());
    // The flag is static, so the false set by the tutorial would carry over into this level if
    // level start did not write it again.
    EXPECT_TRUE(gameplay::GamePlayManager::allowEnteringVehicles);
    EXPECT_TRUE(Active("HUD/ControllerUI/Jump"));
    gameplay::GamePlayManager::allowEnteringVehicles = true;
}

}  // namespace
}  // namespace citybus::test
