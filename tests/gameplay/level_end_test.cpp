// How a level ends: the complete routine (unlock, reward, count-up,
// interstitial), the countdown of a timed level, pause and resume.
#include <gtest/gtest.h>

#include <functional>

#include "frontend/PlayerPrefz.h"
#include "gameplay/PublicReaction.h"
#include "platform/vehicles/pedestrian.h"
#include "tests/gameplay/gameplay_fixture.h"

namespace citybus::test {
namespace {

using ads::PlaceholderName;
using frontend::PlayerPrefz;
using gameplay::SessionManager;

constexpr const char* kReward = "HUD/LevelCompletePanel/RewardBox/RewardText";

// The helpers drive an end the way play does: they set static state on SessionManager, then step
// frames so that the session sees it. A test must call Play or PlayLevel first.
class LevelEnd : public GameplayTest {
protected:
    /// Levels 0 .. count-1, all simple.
    void PlayLevel(int index, int count = 20) { Play(std::vector<scenes::LevelDef>(count, SimpleLevel()), index); }
    /// Ends the level by parking its last leg.
    void ParkLastLeg() {
        // The flag alone ends nothing within this call. The frame that follows lets the session
        // act on it, so callers can check unlock and cash straight after.
        SessionManager::GameComplete = true;
        Frames(1);
    }
    /// Every distinct text the reward shows over `seconds`, in order.
    std::vector<std::string> RewardTexts(double seconds) {
        std::vector<std::string> seen;
        for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
            Frames(1);
            const std::string t = TextAt(kReward);
            if (t != "<none>" && (seen.empty() || seen.back() != t)) seen.push_back(t);
        }
        return seen;
    }
};

// In this table the reward is 200 plus 50 per level index: level 4 pays 200 + 4 * 50 = 400 and
// level 19 pays 200 + 19 * 50 = 1150. The unlock count moves just when the level played equals it,
// and stops at 19 for twenty levels.
TEST_F(LevelEnd, UnlocksOnlyFromTheFrontierAndPaysEveryCompletion) {
    struct Case {
        int level;
        int unlockedBefore;
        int unlockedAfter;
        int reward;
    };
    const Case cases[] = {
        {0, 0, 1, 200},    // the frontier level unlocks the next
        {0, 1, 1, 200},    // a replay unlocks nothing, still pays
        {4, 4, 5, 400},
        {19, 19, 19, 1150},  // the unlock is capped at the last level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        // Saved cash must start from zero in each case, because the checks compare the total with
        // a single reward.
        platform::PlayerPrefs::DeleteAll();
        // The count rises by one per call, so the last case needs 19 calls to reach the frontier.
        for (int i = 0; i < c.unlockedBefore; ++i) PlayerPrefz::SetUnlockNextLevel();
        PlayLevel(c.level);
        ParkLastLeg();
        EXPECT_EQ(PlayerPrefz::GetTotalUnlockedLevels(), c.unlockedAfter);
        EXPECT_EQ(PlayerPrefz::GetTotalCash(), c.reward) << "paid before the wait";
        EXPECT_FALSE(SessionManager::GameStart);
        // Ten seconds let the wait and the count-up finish, so the second end arrives on a level
        // that is already over.
        RunSeconds(10);
        ParkLastLeg();  // the latch: a level pays once
        EXPECT_EQ(PlayerPrefz::GetTotalCash(), c.reward);
    }
}

TEST_F(LevelEnd, CountUpRestartsFromZeroAndEndsOnTheExactRewardThenAsksForTheInterstitial) {
    PlayLevel(1);
    ParkLastLeg();
    RunSeconds(1.9);
    EXPECT_FALSE(Active("HUD/LevelCompletePanel"));
    EXPECT_FALSE(Active("HUD/GamePlayPanel"));
    // The reward reads as cash.
    std::vector<std::string> expected{"250 $"};
    // The count goes 0, 20, ... 240 for a reward of 250. Another step of 20 would give 260, so the
    // closing text is the exact reward instead. With the full reward shown before the count, that
    // makes 15 texts.
    for (int i = 0; i <= 240; i += 20) expected.push_back(std::to_string(i) + " $");
    expected.push_back("250 $");
    // Starting at -1 makes the check for 0 fail if the count-up never gets as far as its last
    // step.
    int requestsBeforeEnd = -1;
    std::vector<std::string> seen;
    for (int i = 0; i < 5 * 60; ++i) {
        Frames(1);
        const std::string t = TextAt(kReward);
        if (t != "<none>" && (seen.empty() || seen.back() != t)) {
            seen.push_back(t);
            // Sampled as the 14th text, "240 $", appears, one step before the final "250 $". A
            // request made while the count is still running would show up here.
            if (seen.size() == expected.size() - 1) requestsBeforeEnd = Requests(PlaceholderName::GamePlayComplete);
        }
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(requestsBeforeEnd, 0);
    EXPECT_EQ(Requests(PlaceholderName::GamePlayComplete), 1);
}

TEST_F(LevelEnd, ClosingCutsceneReplacesTheWait) {
    std::vector<scenes::LevelDef> levels(4, SimpleLevel());
    levels[3].HaveCutscene = levels[3].PlayOnLast = true;
    levels[3].CutsceneTime = 5;
    levels[3].Cutscene = scenes::Pose{};
    Play(levels, 3);
    ParkLastLeg();
    EXPECT_TRUE(Active("Level_03/ClosingCutscene"));
    // The wait takes the cutscene's length, so 4.9 and then 0.2 more seconds fall on either side
    // of the panel's opening.
    EXPECT_FLOAT_EQ(Manager().waitSec, 5);
    RunSeconds(4.9);
    EXPECT_FALSE(Active("HUD/LevelCompletePanel"));
    RunSeconds(0.2);
    EXPECT_TRUE(Active("HUD/LevelCompletePanel"));
    EXPECT_EQ(RewardTexts(0.2).front(), "350 $");
}

TEST_F(LevelEnd, TimedLevelFailsExactlyOnceWithTheCountdownAtZeroAndSaysWhy) {
    scenes::LevelDef def = SimpleLevel();
    def.useTime = true;
    def.time = 1.5f;
    Play(def);
    EXPECT_TRUE(Active("HUD/GamePlayPanel/TimerDisplay"));
    RunSeconds(1.0);
    // With 0.5 s of the 1.5 s left, the whole-number timeI already reads 0 while the level goes
    // on. The end therefore has to follow Timee, not timeI.
    EXPECT_EQ(SessionManager::timeI, 0);
    EXPECT_FALSE(Manager().HasLevelEnded());
    RunSeconds(0.5);
    EXPECT_TRUE(Manager().HasLevelEnded());
    EXPECT_EQ(SessionManager::timeI, 0);
    EXPECT_FLOAT_EQ(Manager().Timee, 0);
    EXPECT_EQ(Requests(PlaceholderName::GamePlayFail), 1) << "asked for before the wait";
    EXPECT_FALSE(Active("HUD/LevelFailedPanel"));
    RunSeconds(2.1);
    EXPECT_TRUE(Active("HUD/LevelFailedPanel"));
    // Running on well past the failure would expose an end that repeats each frame, as a second
    // request or a log entry.
    RunSeconds(5);
    EXPECT_EQ(Requests(PlaceholderName::GamePlayFail), 1);
    EXPECT_EQ(TextAt("HUD/LevelFailedPanel/Box/Title"), "LEVEL FAILED");
    EXPECT_EQ(TextAt("HUD/LevelFailedPanel/Box/Reason"), "Time ran out.") << "the panel says why";
    EXPECT_EQ(log->Count("Level already ended"), 0);
    EXPECT_EQ(PlayerPrefz::GetTotalCash(), 0);
}

TEST_F(LevelEnd, UntimedLevelsHideTheCountdown) {
    Play(SimpleLevel());
    EXPECT_FALSE(Active("HUD/GamePlayPanel/TimerDisplay"));
    EXPECT_TRUE(Active("HUD/GamePlayPanel"));
}

TEST_F(LevelEnd, ALevelCompletedByItsTasksCannotFailBehindItsPanel) {
    scenes::LevelDef def = SimpleLevel();
    def.useTime = true;
    def.time = 3;
    def.usehitCar = true;
    def.carhits = 1;
    Play(def);
    SessionManager::hitcar = 1;
    Frames(1);
    ASSERT_TRUE(Manager().HasLevelEnded());
    // Eight seconds outlast the 3 s limit, so a countdown still running behind the panel would
    // have failed the level by now.
    RunSeconds(8);
    EXPECT_TRUE(Active("HUD/LevelCompletePanel"));
    EXPECT_FALSE(Active("HUD/LevelFailedPanel"));
    EXPECT_EQ(Requests(PlaceholderName::GamePlayFail), 0);
}

TEST_F(LevelEnd, AnEndAfterTheTasksCompletedLeavesTheCompletePanelAndItsButtons) {
    // The tasks end the level; its last leg parked or its last enemy down
    // ends it again once the panel is up.
    const std::function<void()> secondEnds[] = {
        [] { SessionManager::GameComplete = true; },
        [] {
            platform::GameObject* zone = platform::GameObject::Create("PunchZone");
            zone->tag = "punch";
            platform::GameObject* enemy = platform::GameObject::Create("Enemy");
            enemy->AddComponent<platform::vehicles::Pedestrian>();
            // The trigger is called directly, so the hit does not depend on moving the two objects
            // into contact.
            enemy->AddComponent<gameplay::PublicReaction>()->OnTriggerEnter(
                zone->AddComponent<platform::SphereCollider>());
        },
    };
    // The bool also indexes secondEnds: false picks the parked leg, true the downed enemy.
    for (bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "last enemy down" : "last leg parked");
        platform::PlayerPrefs::DeleteAll();
        scenes::LevelDef def = SimpleLevel();
        def.usehitCar = true;
        def.carhits = 1;
        def.KillEnemy = kill;
        // A single enemy makes the one hit below the last kill.
        if (kill) def.Enemies = {{{10, 0, 0}, {}}};
        Play(std::vector<scenes::LevelDef>(3, def), 2);
        // The request count carries over from the first pass, so each pass compares against its
        // own starting value.
        const int requestsBefore = Requests(PlaceholderName::GamePlayComplete);
        SessionManager::hitcar = 1;
        Frames(1);
        ASSERT_TRUE(Manager().HasLevelEnded());
        RunSeconds(5);
        ASSERT_TRUE(Active("HUD/LevelCompletePanel"));

        secondEnds[kill]();
        RunSeconds(1);
        // In the enemy pass nothing in the test sets this flag, so it shows that the kill really
        // reached the session as a second end.
        EXPECT_TRUE(SessionManager::GameComplete);
        EXPECT_TRUE(Active("HUD/LevelCompletePanel"));
        EXPECT_EQ(TextAt(kReward), "300 $");
        for (const char* button : {"NextButton", "RestartButton", "MainMenuButton"}) {
            platform::GameObject* go = Object(std::string("HUD/LevelCompletePanel/") + button);
            ASSERT_TRUE(go) << button;
            EXPECT_TRUE(go->GetComponent<platform::Button>()->interactable) << button;
        }
        EXPECT_EQ(PlayerPrefz::GetTotalCash(), 300) << "paid once";
        EXPECT_EQ(Requests(PlaceholderName::GamePlayComplete), requestsBefore + 1);
    }
    // This uses the panel left by the second pass, so Next is tried after the enemy's late end. It
    // moves from level 2 to 3.
    ASSERT_TRUE(Click("HUD/LevelCompletePanel/NextButton"));
    EXPECT_EQ(SessionManager::CurrentLevel, 3);
}

TEST_F(LevelEnd, PauseShowsTheLegsFirstLineAndStopsTimeAfterAskingForTheInterstitial) {
    scenes::LevelDef def = SimpleLevel();
    def.levelthing[0].Objectives = {"Line zero", "Line one"};
    // A time limit gives the pause something to hold still; Timee is compared before, during and
    // after it.
    def.useTime = true;
    def.time = 30;
    Play(def);
    ASSERT_TRUE(Click("HUD/GamePlayPanel/PauseButton"));
    EXPECT_EQ(Requests(PlaceholderName::PauseBtn), 1);
    EXPECT_EQ(platform::Time::timeScale(), 0);
    EXPECT_TRUE(Active("HUD/PausePanel"));
    EXPECT_FALSE(Active("HUD/GamePlayPanel"));
    EXPECT_EQ(TextAt("HUD/PausePanel/Box/PauseText"), "Line zero");
    const float left = Manager().Timee;
    RunSeconds(3);
    EXPECT_FLOAT_EQ(Manager().Timee, left) << "the countdown waits while paused";
    ASSERT_TRUE(Click("HUD/PausePanel/ResumeButton"));
    EXPECT_EQ(platform::Time::timeScale(), 1);
    EXPECT_TRUE(Active("HUD/GamePlayPanel"));
    EXPECT_FALSE(Active("HUD/PausePanel"));
    RunSeconds(1);
    EXPECT_LT(Manager().Timee, left);
}

TEST_F(LevelEnd, RestartFromThePausePanelStartsTheLevelRunning) {
    PlayLevel(2, 3);
    // Restart loads the scene by name, so a builder has to be registered before the click. It
    // builds the same three levels, which keeps index 2 valid after the reload.
    engine.RegisterScene("Gameplay", [](platform::Scene&) {
        scenes::BuildGameplayScene(std::vector<scenes::LevelDef>(3, SimpleLevel()));
    });
    // Pausing first stops time, so the later check for a scale of 1 proves that the restart set it
    // running again.
    ASSERT_TRUE(Click("HUD/GamePlayPanel/PauseButton"));
    ASSERT_TRUE(Click("HUD/PausePanel/RestartButton"));
    EXPECT_TRUE(Active("HUD/LoadingPanel"));
    // The loading panel shows at once, but the rebuilt scene is there after the next frame.
    Frames(1);
    EXPECT_EQ(platform::Time::timeScale(), 1);
    EXPECT_TRUE(Active("Level_02"));
    EXPECT_TRUE(Active("HUD/GamePlayPanel"));
    EXPECT_FALSE(Active("HUD/LoadingPanel"));
}

}  // namespace
}  // namespace citybus::test
