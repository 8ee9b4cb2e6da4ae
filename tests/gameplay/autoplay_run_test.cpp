// The driver bot's runs as the app starts them: the level played to its end
// on the real physics, through the player's controls, then reported.
#include <gtest/gtest.h>

#include <sstream>

#include "frontend/PlayerPrefz.h"
#include "gameplay/DriverBot.h"
#include "platform/physics/physics.h"
#include "scenes/scenes.h"
#include "tests/gameplay/gameplay_fixture.h"

namespace citybus::test {
namespace {

class AutoplayRun : public GameplayTest {
protected:
    AutoplayRun() { scenes::RegisterGameplayScene(engine); }
    ~AutoplayRun() override { scenes::EnableAutoplay(engine, false); }
    platform::PhysicsWorld world{engine};
};

TEST_F(AutoplayRun, TheFirstLevelEndsCompleteAndTheStoreShowsTheReward) {
    std::ostringstream out;
    EXPECT_EQ(scenes::RunAutoplay(engine, 0, 0, 1.0 / 60, out), 0) << out.str();
    EXPECT_EQ(out.str().rfind("level 0: complete in ", 0), 0u) << out.str();
    EXPECT_NE(out.str().find("CTOTALCASH 200, CUNLOCKEDLEVELS 1\n"), std::string::npos) << out.str();
    ASSERT_EQ(scenes::AutoplayResults().size(), 1u);
    const scenes::AutoplayResult& r = scenes::AutoplayResults().front();
    EXPECT_LE(r.seconds, r.budget);
    EXPECT_EQ(frontend::PlayerPrefz::GetTotalCash(), 200);
    EXPECT_EQ(scenes::AutoplaySummary(), scenes::AutoplaySummary(r));
}

TEST_F(AutoplayRun, SwitchingAutoplayHandsTheControlsToTheBotAndBack) {
    gameplay::SessionManager::CurrentLevel = 0;
    engine.LoadSceneImmediate(scenes::kGameplayScene);
    auto* bot = platform::FindObjectOfType<gameplay::DriverBot>();
    ASSERT_TRUE(bot);
    EXPECT_FALSE(bot->IsEnabled()) << "a player plays unless autoplay is on";
    scenes::EnableAutoplay(engine, true);
    EXPECT_TRUE(bot->IsEnabled());
    RunSeconds(3);  // reads and closes the opening objective, then drives off
    EXPECT_EQ(bot->activity(), "drive the route");
    EXPECT_GT(gameplay::GameControl::accelFwd, 0);
    scenes::EnableAutoplay(engine, false);
    EXPECT_EQ(gameplay::GameControl::accelFwd, 0) << "the pedals are let go";
    // A scene built while autoplay is on comes with the bot playing.
    scenes::EnableAutoplay(engine, true);
    engine.LoadSceneImmediate(scenes::kGameplayScene);
    EXPECT_TRUE(platform::FindObjectOfType<gameplay::DriverBot>()->IsEnabled());
}

}  // namespace
}  // namespace citybus::test
