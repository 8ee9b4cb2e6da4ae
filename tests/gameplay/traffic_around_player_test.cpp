// AI traffic around a player who does nothing: it waits behind the player's
// vehicle, or the player on foot, as behind any vehicle, and never shoves them.
#include <gtest/gtest.h>

#include "gameplay/GameControl.h"
#include "platform/physics/physics.h"
#include "platform/vehicles/prefabs.h"
#include "platform/vehicles/traffic.h"
#include "tests/gameplay/gameplay_fixture.h"

namespace citybus::test {
namespace {

namespace veh = platform::vehicles;

class TrafficAroundPlayer : public GameplayTest {
protected:
    TrafficAroundPlayer() {
        gameplay::GameControl::accelFwd = gameplay::GameControl::accelBack = gameplay::GameControl::steerAmount = 0;
        veh::TouchControls::allowEntering = true;
    }
    /// An AI vehicle on the northbound lane at `x`, at `z`, driving on.
    static veh::TrafficDriver* Oncoming(veh::VehicleKind kind, float x, float z) {
        auto* traffic = platform::FindObjectOfType<veh::TrafficManager>();
        const auto& lanes = traffic->network->lanes;
        int ahead = -1;
        for (size_t i = 0; i < lanes.size(); ++i) {
            const glm::vec3 p = lanes[i].position;
            if (std::abs(p.x - x) < 0.1f && lanes[i].direction.z > 0.99f && p.z > z &&
                (ahead < 0 || p.z < lanes[static_cast<size_t>(ahead)].position.z))
                ahead = static_cast<int>(i);
        }
        platform::GameObject* go =
            Instantiate(veh::AiVehiclePrefab(kind, platform::Color::White()), {x, 0.3f, z}, glm::quat(1, 0, 0, 0));
        auto* driver = go->GetComponent<veh::TrafficDriver>();
        driver->network = traffic->network;
        driver->node = ahead;
        return driver;
    }
    platform::PhysicsWorld world{engine};
};

TEST_F(TrafficAroundPlayer, AnIdlePlayerOnABusyStreetIsNotPushedAbout) {
    for (bool onFoot : {false, true}) {
        SCOPED_TRACE(onFoot ? "on foot in the lane" : "seated in the leg's bus");
        scenes::LevelDef def = SimpleLevel();
        // The bus mid-block across both lanes of its way, as a player leaves it.
        def.levelthing[0].Player.kind = scenes::PropKind::Bus;
        def.levelthing[0].StartingPoint.pose = {{3.5f, 0, -20}, {0, 0, 0}};
        def.UseTutorial = onFoot;
        def.VehicleDriveActive = !onFoot;
        Play(def);
        platform::Transform* watched = onFoot ? gameplay::GameControl::manager->player->transform()
                                              : CurrentLevel().levelthing[0].Player->transform();
        if (onFoot) {
            // The player in the inner lane, the bus parked a block on.
            watched->SetPosition({1.75f, 0.05f, -20});
            CurrentLevel().levelthing[0].Player->transform()->SetPosition({3.5f, 0, 30});
        }
        RunSeconds(1);  // settled on its wheels (or feet)
        const glm::vec3 at = watched->position();
        // Besides the city's traffic, a bus and a car come up behind in its
        // lanes, on the same block.
        veh::TrafficDriver* const behind[] = {Oncoming(veh::VehicleKind::Bus, 1.75f, -47),
                                              Oncoming(veh::VehicleKind::Car, 5.25f, -45)};
        float moved = 0;
        float closest[2] = {1e9f, 1e9f};
        for (int s = 0; s < 60 * 60; ++s) {
            Frames(1);
            moved = std::max(moved, glm::length(watched->position() - at));
            for (int i = 0; i < 2; ++i)
                closest[i] = std::min(closest[i], glm::length(behind[i]->transform()->position() - at));
        }
        EXPECT_LT(moved, 1.0f);
        EXPECT_LT(closest[0], onFoot ? 12.0f : 17.0f) << "the bus came up behind";
        if (!onFoot) {
            EXPECT_LT(closest[1], 14.0f) << "the car came up behind";
        }
    }
}

}  // namespace
}  // namespace citybus::test
