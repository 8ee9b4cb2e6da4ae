/*
 * Exercises the walking character and the entry that moves it in and out of a bus, steering both
 * through the static fields of TouchControls as the game's buttons would. A test calls Build
 * first, sets the statics, steps the engine, then reads the result off the character, its animator
 * or the entry. The statics are shared by the whole process, so they are put back before and after
 * each test. Requests such as jump are flags that the character clears itself, which is how the
 * tests see that one was taken.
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

// Statics keep their values from one test to the next, so a request left set would fire in the
// following test. allowEntering is the one flag that goes back to true, because the door zone test
// expects an offer without setting it first.
void ResetControls() {
    TouchControls::controlMode = ControlMode::simple;
    TouchControls::accelFwd = TouchControls::accelBack = TouchControls::steerAmount = 0;
    TouchControls::jump = TouchControls::Punching = TouchControls::hold = TouchControls::Catching = false;
    TouchControls::driving = false;
    TouchControls::allowEntering = true;
}

class Character : public EngineTest {
protected:
    PhysicsWorld world{engine};
    InputState input;
    // These pointers are filled by Build and belong to the scene, not to the fixture. The bus
    // stays null unless Build is called with true.
    WalkingCharacter* player = nullptr;
    VehicleEntry* entry = nullptr;
    Vehicle* bus = nullptr;

    void SetUp() override { ResetControls(); }
    void TearDown() override { ResetControls(); }

    // Builds ground, player and entry, then runs half a second so that the player has landed
    // before a test reads anything.
    void Build(bool withBus = false) {
        engine.BuildScene("S", [&](Scene&) {
            auto* g = GameObject::Create("Ground");
            // The box is 1 high and centred at -0.5, so its top lies at y = 0, the height the
            // tests expect under the player's feet.
            g->transform()->SetPosition({0, -0.5f, 0});
            g->AddComponent<BoxCollider>()->size = {200, 1, 200};
            GameObject* p = Instantiate(PlayerCharacterPrefab(), {0, 0.05f, 0}, glm::quat(1, 0, 0, 0));
            player = p->GetComponent<WalkingCharacter>();
            auto* rig = GameObject::Create("Rig");
            entry = rig->AddComponent<VehicleEntry>();
            entry->character = player;
            // The link is needed in both directions: the entry knows whom to seat, and the
            // player's control knows which entry to work with.
            p->GetComponent<PlayerCharacterControl>()->entry = entry;
            if (withBus) {
                // Door zone on the bus's left (-X) side, near x = -2.
                GameObject* b = Instantiate(PlayerVehiclePrefab(VehicleKind::Bus, Color::White()), {0, 0.3f, 0},
                                            glm::quat(1, 0, 0, 0));
                // The final place is x = 4, not the origin given to Instantiate. The player at the
                // origin therefore starts on the bus's left and has to walk toward +X to reach the
                // door.
                b->transform()->SetPosition({4, 0.3f, 0});
                bus = b->GetComponent<Vehicle>();
            }
        });
        RunSeconds(0.5);
    }
    glm::vec3 pos() const { return player->transform()->position(); }
};

TEST_F(Character, WalksForwardWithTheThrottleAndJumpsOnceFromTheGround) {
    Build();
    EXPECT_TRUE(player->isGrounded());
    EXPECT_NEAR(pos().y, 0, 0.05f);
    // Touch mode is set before the throttle and the jump, since a jump request is ignored in
    // simple mode.
    TouchControls::controlMode = ControlMode::touch;
    TouchControls::accelFwd = 1;
    RunSeconds(1);
    EXPECT_GT(pos().z, 3.5f) << "runs along its forward";
    EXPECT_NEAR(pos().x, 0, 0.05f);
    EXPECT_EQ(player->animator->currentState(), "run");
    TouchControls::accelFwd = 0;
    RunSeconds(0.5);
    EXPECT_LT(player->groundSpeed(), 0.1f);

    TouchControls::jump = true;
    float top = 0;
    // The highest point is tracked frame by frame because the flight has no event for it. At 5
    // units per second the rise takes 5 / 9.81 = 0.51 s, about 30 frames of 1/60 s.
    for (int i = 0; i < 30; ++i) {
        engine.Tick(kFrame);
        top = std::max(top, pos().y);
    }
    EXPECT_FALSE(TouchControls::jump) << "the request is consumed";
    // Height is v * v / 2g, here 25 / 19.62 = 1.27; the margin of 0.2 allows for stepped motion.
    EXPECT_NEAR(top, 5.0f * 5.0f / (2 * 9.81f), 0.2f) << "a jump of jumpSpeed";
    RunSeconds(1);
    EXPECT_NEAR(pos().y, 0, 0.05f) << "lands and stays";
    EXPECT_TRUE(player->isGrounded());
}

TEST_F(Character, SteeringTurnsTheCharacterAndItsRightFollows) {
    Build();
    TouchControls::controlMode = ControlMode::touch;
    TouchControls::steerAmount = 1;
    // 0.6 s at that rate gives 90 degrees; the allowed error of 5 is about two frames of turning.
    RunSeconds(0.6);  // 150 degrees per second
    // x comes before z because yaw 0 faces +Z and grows toward +X: a forward of (1, 0, 0) gives
    // atan2(1, 0), or 90 degrees.
    const float yaw = std::atan2(player->forward().x, player->forward().z) * 180 / 3.14159265f;
    EXPECT_NEAR(yaw, 90, 5);
    EXPECT_NEAR(player->right().z, -1, 0.1f);
}

// Requests become latches only when the latch is free, and only in the
// modes that take them; the character clears the latch when it is done.
struct RequestCase {
    const char* name;
    // Points at one of the static flags, so a single test body can set and check whichever request
    // the case names.
    bool* request;
    ControlMode mode;
    bool taken;
};
class CharacterRequest : public Character, public ::testing::WithParamInterface<RequestCase> {};

// One frame is enough to decide: a taken request is cleared, a refused one is still set. TearDown
// then clears the refused ones.
TEST_P(CharacterRequest, IsConsumedOnlyInItsModes) {
    Build();
    TouchControls::controlMode = GetParam().mode;
    *GetParam().request = true;
    Frames(1);
    EXPECT_EQ(*GetParam().request, !GetParam().taken);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CharacterRequest,
    ::testing::Values(RequestCase{"JumpTouch", &TouchControls::jump, ControlMode::touch, true},
                      RequestCase{"JumpSimple", &TouchControls::jump, ControlMode::simple, false},
                      RequestCase{"PunchTouch", &TouchControls::Punching, ControlMode::touch, true},
                      RequestCase{"PunchSimple", &TouchControls::Punching, ControlMode::simple, false},
                      RequestCase{"HoldSimple", &TouchControls::hold, ControlMode::simple, true},
                      RequestCase{"CatchTouch", &TouchControls::Catching, ControlMode::touch, true},
                      RequestCase{"CatchSimple", &TouchControls::Catching, ControlMode::simple, true}),
    [](const auto& test) { return std::string(test.param.name); });

// Follows two punches: the first is taken at once, the second is requested while the first still
// runs and has to wait.
TEST_F(Character, PunchSwitchesTheZonesOnBrieflyAndASecondRequestWaitsForTheLatch) {
    Build();
    TouchControls::controlMode = ControlMode::touch;
    Collider* punch = player->punchZones[0].Get();
    ASSERT_FALSE(punch->IsEnabled());
    TouchControls::Punching = true;
    Frames(2);
    EXPECT_TRUE(punch->IsEnabled());
    EXPECT_TRUE(player->punchZones[1]->IsEnabled()) << "the hit zone too";
    EXPECT_EQ(player->animator->currentState(), "punch");
    // Only the second zone is switched off. If the character enabled its zones again on each frame
    // of the punch, the next frame would bring it back and one punch could count twice.
    player->punchZones[1]->SetEnabled(false);  // the game switches a zone off after a counted strike
    Frames(1);
    EXPECT_FALSE(player->punchZones[1]->IsEnabled()) << "stays off for the rest of the punch";
    TouchControls::Punching = true;
    Frames(1);
    EXPECT_TRUE(TouchControls::Punching) << "held while the latch is set";
    // The first half second sees the first punch end and the second begin; the next one sees the
    // second end, with the zone off again.
    RunSeconds(0.5);
    EXPECT_FALSE(TouchControls::Punching) << "taken once the first punch is done";
    RunSeconds(0.5);
    EXPECT_FALSE(punch->IsEnabled());
}

TEST_F(Character, ThrowStatePlaysToItsEndBeforeLocomotionResumes) {
    Build();
    // Played directly on the animator, without a request. The standing character would otherwise
    // be in idle, so ten frames later the state shows whether locomotion cut the throw short.
    player->animator->Play("throw");
    Frames(10);
    EXPECT_EQ(player->animator->currentState(), "throw");
    RunSeconds(1);
    EXPECT_EQ(player->animator->currentState(), "idle");
}

// Door zones: the get-in is offered in a zone when entering is allowed; the
// driving flag seats and unseats.
TEST_F(Character, DoorZoneOffersGetInAndDrivingSeatsAndUnseatsThePlayer) {
    Build(true);
    auto* button = GameObject::Create("GetIn");
    // Starts hidden, so that finding it active later can only be the entry's doing.
    button->SetActive(false);
    entry->getInButton = button;
    std::vector<bool> offers;
    struct Sink {
        std::vector<bool>* out;
        void On(bool b) { out->push_back(b); }
    } sink{&offers};
    entry->getInAvailableChanged.Subscribe<&Sink::On>(&sink);

    // Walk sideways (+X) into the door zone: face +X first.
    player->Turn(90);
    TouchControls::controlMode = ControlMode::touch;
    TouchControls::accelFwd = 0.3f;
    // Stops at the first frame with an offer, so the player does not walk on through the zone; 240
    // frames bound the wait.
    for (int i = 0; i < 240 && !entry->getInAvailable(); ++i) engine.Tick(kFrame);
    TouchControls::accelFwd = 0;
    ASSERT_TRUE(entry->getInAvailable());
    EXPECT_TRUE(button->activeSelf());

    TouchControls::allowEntering = false;
    Frames(1);
    EXPECT_FALSE(button->activeSelf()) << "withdrawn while entering is not allowed";
    // The driving flag stays set while entering is forbidden and has no effect for five frames. It
    // is not dropped: one frame after entering is allowed again, it seats the player.
    TouchControls::driving = true;
    Frames(5);
    EXPECT_FALSE(entry->seated());
    TouchControls::allowEntering = true;
    Frames(1);
    EXPECT_TRUE(entry->seated());
    EXPECT_EQ(entry->vehicle(), bus);
    EXPECT_FALSE(player->gameObject()->activeSelf());
    EXPECT_FALSE(button->activeSelf());
    EXPECT_TRUE(bus->GetComponent<PlayerDriver>()->seated);

    // The same static that moved the walking player now feeds the bus, as its driver is seated and
    // the mode is still touch.
    TouchControls::accelFwd = 1;
    RunSeconds(2);
    EXPECT_GT(bus->transform()->position().z, 2) << "the player drives the bus";
    EXPECT_NEAR(player->transform()->position().z, bus->transform()->position().z, 0.5f) << "rides along";

    TouchControls::accelFwd = 0;
    TouchControls::driving = false;
    Frames(1);
    EXPECT_FALSE(entry->seated());
    EXPECT_TRUE(player->gameObject()->activeSelf());
    EXPECT_TRUE(bus->parked);
    EXPECT_LT(player->transform()->position().x, bus->transform()->position().x - 1.5f) << "out on the left";
    // The expected changes are true on reaching the zone, false when entering is forbidden, true
    // when it is allowed again and false on being seated. The size is asserted first because the
    // next line reads four elements; later offers are not compared.
    ASSERT_GE(offers.size(), 4u);
    EXPECT_EQ(std::vector<bool>(offers.begin(), offers.begin() + 4), (std::vector<bool>{true, false, true, false}));
}

}  // namespace
