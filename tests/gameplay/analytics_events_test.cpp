// The gameplay's analytics events as they reach the services: a completed
// and a failed level (1-based numbers), and the pause and resume buttons.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analytics/QXAnalyticsManager.h"
#include "platform/analyticsclients/analytics_clients.h"
#include "tests/gameplay/gameplay_fixture.h"

namespace citybus::test {
namespace {

using gameplay::SessionManager;
using platform::AnalyticsClients;
using Event = std::pair<std::string, std::optional<std::int64_t>>;

// Opens the analytics clients on a temp folder, puts an analytics manager in a scene built before
// the level, plays the level and then reads back what the clients' outbox holds for "flurry". Each
// test compares the whole list in order, so an extra, repeated or misplaced event fails it just as
// a lost one does.
class GameplayAnalytics : public GameplayTest {
protected:
    GameplayAnalytics() {
        AnalyticsClients::Open({dir.Path() / "analytics", {}, {}});
        engine.BuildScene("Boot", [](platform::Scene&) {
            platform::GameObject::Create("QXAllPlugins")->AddComponent<analytics::QXAnalyticsManager>();
        });
    }
    ~GameplayAnalytics() override { AnalyticsClients::Close(); }

    /// What Flurry received after the launch event.
    static std::vector<Event> Received() {
        std::vector<Event> out;
        // Searching backwards from position 0 can match only at the start, so this drops events
        // that begin with "GameLaunch-".
        for (const auto& e : AnalyticsClients::Outbox().All())
            if (e.service == "flurry" && e.event.rfind("GameLaunch-", 0) != 0) out.emplace_back(e.event, e.number);
        return out;
    }
};

TEST_F(GameplayAnalytics, PauseResumeAndACompletedLevel) {
    Play(std::vector<scenes::LevelDef>(20, SimpleLevel()), 4);
    ASSERT_TRUE(AnalyticsClients::Flurry().IsStarted());
    ASSERT_TRUE(Click("HUD/GamePlayPanel/PauseButton"));
    ASSERT_TRUE(Click("HUD/PausePanel/ResumeButton"));
    // Setting the flag ends the level without driving it; the level index is 4, hence the 5 in the
    // expected event.
    SessionManager::GameComplete = true;
    RunSeconds(8);
    EXPECT_EQ(Received(), (std::vector<Event>{
                              {"OnApplicationPause", std::nullopt},
                              {"OnApplicationResume", std::nullopt},
                              {"level-5-complete", 5},
                          }));
}

TEST_F(GameplayAnalytics, ATimedLevelFailsWithOneEvent) {
    scenes::LevelDef timed = SimpleLevel();
    timed.useTime = true;
    timed.time = 1;
    Play(timed);
    // Runs well past the limit of 1, leaving time for a second event to show up if the failure
    // were reported twice.
    RunSeconds(6);
    EXPECT_EQ(Received(), (std::vector<Event>{{"level-1-failed", 1}}));
}

}  // namespace
}  // namespace citybus::test
