/*
 * Drives single vehicles over flat ground and checks speed, steering, braking, wheel contact and
 * where the player's input comes from. Build spawns a vehicle and lets it settle, then a test
 * writes the vehicle's input and steps the engine. The input stays in force until it is written
 * again, so later steps go on with the last values. One test goes through PlayerDriver instead,
 * which fills that same input from the touch statics or from the keys.
 */
#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/vehicles/vehicles.h"
#include "tests/support/engine_fixture.h"

using namespace platform;
using namespace platform::vehicles;
using citybus::test::EngineTest;

namespace {

// Set the driver input, simulate, check. A flat ground and one vehicle from
// the player prefabs, unparked so the test drives it directly.
class VehicleDrive : public EngineTest {
protected:
    PhysicsWorld world{engine};
    InputState input;
    Vehicle* vehicle = nullptr;

    void SetUp() override { TouchControls::controlMode = ControlMode::simple; }
    // Puts back the statics that the player driver test changes, as they would otherwise reach the
    // tests after it.
    void TearDown() override {
        TouchControls::controlMode = ControlMode::simple;
        TouchControls::accelFwd = TouchControls::accelBack = TouchControls::steerAmount = 0;
        TouchControls::brake = TouchControls::shift = false;
    }

    // The extra callback runs while the scene is still being built, so what it creates is in place
    // before the vehicle settles.
    void Build(VehicleKind kind, const std::function<void()>& extra = {}) {
        engine.BuildScene("S", [&](Scene&) {
            auto* g = GameObject::Create("Ground");
            g->transform()->SetPosition({0, -0.5f, 0});
            g->AddComponent<BoxCollider>()->size = {600, 1, 600};
            GameObject* go = Instantiate(PlayerVehiclePrefab(kind, Color::White()), {0, 0.3f, 0}, glm::quat(1, 0, 0, 0));
            vehicle = go->GetComponent<Vehicle>();
            // Without this the vehicle would ignore the input that the tests write, as the parked
            // test shows.
            vehicle->parked = false;
            if (extra) extra();
        });
        RunSeconds(1);  // settle on the suspension
    }
    // Replaces the whole input, boost included, and leaves it set afterwards. The brake comes last
    // here but second in VehicleInput, so the order of arguments differs from the order of fields.
    void Drive(float throttle, float steer, double seconds, bool handbrake = false, float brake = 0) {
        vehicle->input = VehicleInput{throttle, brake, steer, handbrake, false};
        RunSeconds(seconds);
    }
    glm::vec3 pos() const { return vehicle->transform()->position(); }
};

TEST_F(VehicleDrive, SettlesOnAllWheelsThenAcceleratesAlongItsForward) {
    Build(VehicleKind::Car);
    EXPECT_EQ(vehicle->wheelsOnGround(), 4);
    EXPECT_NEAR(pos().x, 0, 0.01f);
    EXPECT_NEAR(vehicle->forwardSpeed(), 0, 0.05f);
    Drive(1, 0, 1);
    const float after1 = vehicle->forwardSpeed();
    Drive(1, 0, 1);
    EXPECT_GT(after1, 2.5f);
    EXPECT_GT(vehicle->forwardSpeed(), after1 + 2) << "keeps accelerating";
    EXPECT_GT(pos().z, 5);
    EXPECT_NEAR(pos().x, 0, 0.2f) << "straight";
    EXPECT_EQ(vehicle->wheelsOnGround(), 4);
}

struct SteerCase {
    float steer;
    // Multiplied into x so that one check serves both sides: a left turn ending at x = -2 gives -2
    // * -1 = 2, which passes the same limit as a right turn.
    float expectSide;  // sign of x after the turn
};
class VehicleSteer : public VehicleDrive, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(VehicleSteer, TurnsTowardTheSteeringSideStepByStep) {
    Build(VehicleKind::Car);
    Drive(1, 0, 1.5);
    // Only the steering changes; the full throttle from Drive stays on through the turn.
    vehicle->input.steer = GetParam().steer;
    engine.Tick(kFrame);
    EXPECT_LT(std::abs(vehicle->steer()), 0.2f) << "the wheels move toward the target, not at once";
    RunSeconds(1.5);
    EXPECT_NEAR(vehicle->steer(), GetParam().steer, 1e-3f);
    EXPECT_GT(pos().x * GetParam().expectSide, 1.5f);
    EXPECT_GT(vehicle->transform()->forward().x * GetParam().expectSide, 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Sides, VehicleSteer, ::testing::Values(SteerCase{1, 1}, SteerCase{-1, -1}));

struct StopCase {
    const char* name;
    VehicleInput input;
};
class VehicleStop : public VehicleDrive, public ::testing::WithParamInterface<StopCase> {};

TEST_P(VehicleStop, BrakesFromSpeedToAStandstill) {
    Build(VehicleKind::Car);
    Drive(1, 0, 2.5);
    ASSERT_GT(vehicle->forwardSpeed(), 7);
    vehicle->input = GetParam().input;
    int frames = 0;
    // The frame limit makes a vehicle that does not stop fail the test instead of hanging it.
    while (vehicle->forwardSpeed() > 0.2f && frames < 240) {
        engine.Tick(kFrame);
        ++frames;
    }
    ASSERT_LT(frames, 240) << "stopped within 4 s";
    EXPECT_GT(frames, 30) << "a brake, not a wall";
    const float z = pos().z;
    // The input is still applied during this half second, which is what tells the cases apart: a
    // throttle of -1 that first braked the car now moves it backward.
    RunSeconds(0.5);
    // The service brake and the handbrake hold; the reverse pedal starts backing up.
    if (GetParam().input.throttle < 0) EXPECT_LT(pos().z, z - 0.1f);
    else EXPECT_NEAR(pos().z, z, 0.1f);
}

// The braces follow the fields of VehicleInput: throttle, brake, steer, handbrake, boost.
INSTANTIATE_TEST_SUITE_P(Ways, VehicleStop,
                         ::testing::Values(StopCase{"ServiceBrake", {0, 1, 0, false, false}},
                                           StopCase{"Handbrake", {0, 0, 0, true, false}},
                                           StopCase{"ReversePedal", {-1, 0, 0, false, false}}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(VehicleDrive, ParkedVehicleIgnoresItsInput) {
    Build(VehicleKind::Bus);
    vehicle->parked = true;
    Drive(1, 1, 1);
    // The length takes in height too, so the bus, spawned at 0.3, must have settled with its
    // origin close to y = 0 besides not moving off.
    EXPECT_LT(glm::length(pos()), 0.05f);
    EXPECT_TRUE(static_cast<Car*>(vehicle)->isBus);
}

// In touch mode the player's driver takes the HUD statics; in simple mode the keys.
TEST_F(VehicleDrive, PlayerDriverReadsTheStaticsInTouchModeAndTheKeysInSimpleMode) {
    Build(VehicleKind::Car);
    auto* driver = vehicle->GetComponent<PlayerDriver>();
    // Set by hand, since no VehicleEntry takes part in this test.
    driver->seated = true;
    TouchControls::controlMode = ControlMode::touch;
    TouchControls::accelFwd = 0;
    TouchControls::accelBack = 0.5f;  // used while accelFwd is 0
    TouchControls::steerAmount = -0.5f;
    TouchControls::brake = true;
    Frames(2);
    // accelBack arrives with its own sign: 0.5 gives a throttle of +0.5, not a reverse.
    EXPECT_FLOAT_EQ(vehicle->input.throttle, 0.5f);
    EXPECT_FLOAT_EQ(vehicle->input.steer, -0.5f);
    // The static brake feeds the handbrake, not the service brake.
    EXPECT_TRUE(vehicle->input.handbrake);
    // accelBack is still 0.5 here, so a throttle of 1 also shows that accelFwd goes first when
    // both are set.
    TouchControls::accelFwd = 1;
    TouchControls::brake = false;
    TouchControls::shift = true;
    Frames(2);
    EXPECT_FLOAT_EQ(vehicle->input.throttle, 1);
    EXPECT_TRUE(vehicle->input.boost);

    // accelFwd and shift stay set on purpose: a throttle of -1 without boost can then only come
    // from the keys.
    TouchControls::controlMode = ControlMode::simple;
    input.SetKey(KeyCode::S, true);
    input.SetKey(KeyCode::D, true);
    Frames(2);
    EXPECT_FLOAT_EQ(vehicle->input.throttle, -1) << "the statics are not read in simple mode";
    EXPECT_FLOAT_EQ(vehicle->input.steer, 1);
    EXPECT_FALSE(vehicle->input.boost);
}

// A flat trigger pad on the road (a checkpoint) must not hold the wheels up.
TEST_F(VehicleDrive, TriggerPadOnTheRoadDoesNotLiftTheWheels) {
    Build(VehicleKind::Car, [] {
        auto* pad = GameObject::Create("Pad");
        pad->tag = "tagCheckpoint";
        // The pad reaches from y = 0 to 0.3 and from z = 9 to 15, so the car starts clear of it
        // and has passed its far edge at z = 16.
        pad->transform()->SetPosition({0, 0.15f, 12});
        auto* c = pad->AddComponent<BoxCollider>();
        c->isTrigger = true;
        c->size = {8, 0.3f, 6};
    });
    const float restY = pos().y;
    float highest = restY;
    vehicle->input.throttle = 0.6f;
    for (int i = 0; i < 240; ++i) {
        engine.Tick(kFrame);
        // Sampled on each frame, because a bump on the pad would be over by the time the loop
        // ends.
        highest = std::max(highest, pos().y);
    }
    EXPECT_GT(pos().z, 16) << "drove over the pad";
    EXPECT_LT(highest - restY, 0.03f);
    EXPECT_NEAR(pos().x, 0, 0.2f) << "no drift";
}

TEST_F(VehicleDrive, BikeStaysUprightWhileItDrivesAndTurns) {
    Build(VehicleKind::Bike);
    EXPECT_EQ(vehicle->wheelsOnGround(), 2);
    Drive(1, 0, 2);
    EXPECT_GT(vehicle->forwardSpeed(), 5);
    Drive(0.5f, 0.6f, 2);
    EXPECT_GT(pos().x, 2) << "turned right";
    // An up.y of 0.97 is a lean of about 14 degrees, the most the bike may show here.
    EXPECT_GT(vehicle->transform()->up().y, 0.97f) << "upright";
    EXPECT_EQ(vehicle->wheelsOnGround(), 2);
}

}  // namespace
