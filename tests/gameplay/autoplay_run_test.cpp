// The driver bot's runs as the app starts them: the level played to its end
// on the real physics, through the player's controls, then reported.
#include <gtest/gtest.h>

#include <sstream>

#include "frontend/PlayerPrefz.h"
#include "gameplay/DriverBot.h"
#include "gameplay/GameControl.h"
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

// Where the player is after each physics step, and the step at which the
// level's last leg was parked.
class StepTrace : public platform::Behaviour {
public:
    std::vector<glm::vec3> positions;
    long parkedAt = -1;
    void FixedUpdate() override {
        auto* control = gameplay::GameControl::manager.Get();
        if (control && control->player) positions.push_back(control->player->transform()->position());
        if (parkedAt < 0 && gameplay::SessionManager::GameComplete) parkedAt = static_cast<long>(positions.size());
    }
};

TEST_F(AutoplayRun, TheBotPlaysALevelStepForStepTheSameAtEveryFrameStep) {
    // Two legs and no traffic, so that nothing but the bot moves the player:
    // read the objective, drive a bus to its bay, walk to a car, drive it to
    // the next bay.
    scenes::LevelDef def = SimpleLevel();
    def.useObjective = true;
    def.Objective = "Two bays.";
    def.trafficVehicles = def.trafficPedestrians = 0;
    scenes::LegDef& bus = def.levelthing[0];
    bus.StartingPoint.pose = {{3.5f, 0, -45}, {0, 0, 0}};
    bus.Prntcheckpoints = std::vector<scenes::Pose>{{{3, 0, -25}, {}}};
    bus.ParkingPoint = {{5, 0, -12}, {}};
    scenes::LegDef car = bus;
    car.Name = "Car";
    car.Player = {scenes::PropKind::Car, {{-2.5f, 0, -20}, {0, 0, 0}}};
    car.Prntcheckpoints = std::vector<scenes::Pose>{{{1.5f, 0, 20}, {}}};
    car.ParkingPoint = {{5, 0, 35}, {}};
    car.Objectives = {"On to the next bay."};
    def.levelthing.push_back(car);
    def.CVehicle = {0, 1};

    std::vector<std::vector<glm::vec3>> traces;
    std::vector<long> parked;
    for (const double dt : {1.0 / 30, 1.0 / 60, 1.0 / 144}) {
        SCOPED_TRACE("dt 1/" + std::to_string(static_cast<int>(1 / dt + 0.5)));
        scenes::EnableAutoplay(engine, true);
        Build({def});
        auto* trace = platform::GameObject::Create("StepTrace")->AddComponent<StepTrace>();
        for (int i = 0; i < static_cast<int>(60 / dt) && !Manager().HasLevelEnded(); ++i) engine.Tick(dt);
        ASSERT_TRUE(Manager().HasLevelEnded()) << "both legs parked within 60 s";
        ASSERT_EQ(gameplay::SessionManager::VehicleNo, 1);
        traces.push_back(trace->positions);
        parked.push_back(trace->parkedAt);
    }
    for (size_t k = 1; k < traces.size(); ++k) {
        SCOPED_TRACE("run " + std::to_string(k));
        EXPECT_EQ(parked[k], parked[0]) << "the last bay reached on the same step";
        const size_t n = static_cast<size_t>(std::min(parked[k], parked[0]));
        ASSERT_GE(traces[k].size(), n);
        size_t first = n;
        for (size_t i = 0; i < n && first == n; ++i)
            if (glm::length(traces[k][i] - traces[0][i]) > 1e-3f) first = i;
        if (first < n) {
            const glm::vec3 a = traces[k][first], b = traces[0][first];
            ADD_FAILURE() << "apart from step " << first << " of " << n << ": (" << a.x << ", " << a.z << ") against ("
                          << b.x << ", " << b.z << ")";
        }
    }
}

}  // namespace
}  // namespace citybus::test
