// The player's sensor (the trigger that carries the zone reactions) as the
// gameplay scene places it, on the real physics.
#include <gtest/gtest.h>

#include "gameplay/GameControl.h"
#include "platform/physics/physics.h"
#include "tests/gameplay/gameplay_fixture.h"

namespace citybus::test {
namespace {

class PlayerSensorInPlay : public GameplayTest {
protected:
    platform::PhysicsWorld world{engine};
};

TEST_F(PlayerSensorInPlay, EachKindOfVehicleRockingInItsBayFinishesTheLeg) {
    // The player's sensor rides with the vehicle; the vehicle settling on its
    // springs must not take it in and out of the vehicle's own body (every
    // trigger exit restarts the parking timer).
    const std::pair<scenes::PropKind, const char*> kinds[] = {
        {scenes::PropKind::Car, "car"}, {scenes::PropKind::Bus, "bus"}, {scenes::PropKind::Bike, "bike"}};
    for (const auto& [kind, name] : kinds) {
        SCOPED_TRACE(name);
        scenes::LevelDef def = SimpleLevel();
        def.trafficVehicles = def.trafficPedestrians = 0;
        def.levelthing[0].Player.kind = kind;
        def.levelthing[0].Prntcheckpoints.reset();
        // Set down from a little above the road: it lands and rocks.
        def.levelthing[0].StartingPoint.pose = {{5, 0.6f, 40}, {0, 0, 0}};
        def.levelthing[0].ParkingPoint = {{5, 0, 40}, {}};
        Play(def);
        ASSERT_TRUE(gameplay::GameControl::driving);
        RunSeconds(3.5);
        EXPECT_TRUE(gameplay::SessionManager::GameComplete) << "parked after 3 s in the bay";
    }
}

}  // namespace
}  // namespace citybus::test
