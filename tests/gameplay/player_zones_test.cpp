// The player's zones: the checkpoint chain under the guidance arrow, the
// start and tutorial zones, and the parking stay that finishes a leg or the
// level. Zones are real trigger colliders and the sensor a kinematic
// trigger, stepped by the physics world.
#include <gtest/gtest.h>

#include "gameplay/GamePlayManager.h"
#include "gameplay/Level.h"
#include "gameplay/SessionManager.h"
#include "tests/gameplay/play_fixture.h"

namespace citybus::test {
namespace {

using gameplay::ArrowLookAt;
using gameplay::Level;
using gameplay::SessionManager;
using platform::GameObject;
using platform::Ref;
using platform::Transform;

// Gives the level's own zone object a trigger box unless the scene gave it one.
void EnsureTrigger(GameObject* go, glm::vec3 size, const char* tag = nullptr) {
    // A collider on a child counts too. The object is then left entirely alone, its tag included,
    // so a given tag takes effect only together with the new box.
    if (go->GetComponentInChildren<platform::Collider>()) return;
    if (tag) go->tag = tag;
    auto* box = go->AddComponent<platform::BoxCollider>();
    box->isTrigger = true;
    box->size = size;
    // Raises the box by half its height so that it stands on the object's origin: a height of 3
    // gives a centre at 1.5 and a span from 0 to 3.
    box->center = {0, size.y * 0.5f, 0};
}

// Null for a leg without checkpoints, so callers that may meet such a leg test the result first.
Transform* Route(int leg = 0) { return Level::instance->levelthing[static_cast<size_t>(leg)].Prntcheckpoints.Get(); }
// The leg's own parking object, which the arrow targets after the last checkpoint; the zone that
// the sensor stays in is Bay().
GameObject* Parking(int leg = 0) { return Level::instance->levelthing[static_cast<size_t>(leg)].ParkingPoint.Get(); }
// The live parking zone: the marker that moves onto the current leg's bay.
GameObject* Bay() { return Level::instance->ParkingSprite.Get(); }

// Adds levels with working zones to the play fixture. A test calls StartWithZones, moves the
// sensor into a zone and steps the physics; enters, stays and exits are noticed only during those
// steps.
class PlayerZones : public PlayTest {
protected:
    /// Two legs, each with its own bay; the level counts snatches.
    static scenes::LevelDef TwoLegs() {
        // The second leg is a copy of the first with its vehicle, bay and a single checkpoint
        // placed elsewhere, so the two legs' zones do not overlap. The snatch target of 5 is far
        // above the one snatch these tests produce, which keeps that task from ending the level.
        scenes::LevelDef def = SimpleLevel();
        scenes::LegDef second = def.levelthing.front();
        second.Player.pose.position = {200, 0, 200};
        second.ParkingPoint = {{125, 0, 60}, {0, 90, 0}};
        second.Prntcheckpoints = std::vector<scenes::Pose>{{{123, 0, 0}, {}}};
        def.levelthing.push_back(second);
        def.CVehicle = {0, 1};
        def.useSnatchCar = true;
        def.Snatching = 5;
        return def;
    }

    // Start must come first because it builds the level whose zones are fitted here. The default
    // position lies outside the checkpoints and the bay, so a test begins without having entered
    // any of them.
    void StartWithZones(const scenes::LevelDef& def, glm::vec3 at = {3, 1, -50}) {
        Start(def, at);
        for (size_t leg = 0; leg < Level::instance->levelthing.size(); ++leg) {
            if (Transform* route = Route(static_cast<int>(leg)))
                for (Transform* checkpoint : route->children()) EnsureTrigger(checkpoint->gameObject(), {10, 4, 1});
        }
        EnsureTrigger(Bay(), {5, 3, 5}, "tagParking");
        Steps(1);
        // Set directly instead of going through GetInVehicle; finishing a leg that is not the last
        // turns it off again.
        gameplay::GameControl::driving = true;  // seated in the leg's vehicle
    }
    // Bays lie on the ground, so one unit up puts the sensor inside the 3-high trigger box rather
    // than on its lower face.
    static glm::vec3 Above(GameObject* go) { return go->transform()->position() + glm::vec3(0, 1, 0); }
    static bool BarShown() { return Manager().ParkingImage->activeSelf(); }
};

// Checkpoint counts those already passed: 0 at the start, 1 after the first, 2 after the second.
// Each one passed is hidden and the arrow moves to the next; after the last it points at the leg's
// parking object.
TEST_F(PlayerZones, DrivingTheRouteAdvancesTheChainAndTheLastCheckpointPointsAtParking) {
    StartWithZones(SimpleLevel());
    Transform* route = Route();
    ASSERT_EQ(route->childCount(), 2);
    EXPECT_EQ(ArrowLookAt::instance->Target.Get(), route->GetChild(0));

    MoveSensor({3, 1, -20});
    Steps(2);
    EXPECT_EQ(SessionManager::Checkpoint, 1);
    EXPECT_FALSE(route->GetChild(0)->gameObject()->activeSelf());
    EXPECT_TRUE(route->GetChild(1)->gameObject()->activeSelf());
    EXPECT_EQ(ArrowLookAt::instance->Target.Get(), route->GetChild(1));

    MoveSensor({3, 1, 20});
    Steps(2);
    EXPECT_EQ(SessionManager::Checkpoint, 2);
    EXPECT_FALSE(route->GetChild(1)->gameObject()->activeSelf());
    EXPECT_EQ(ArrowLookAt::instance->Target.Get(), Parking()->transform());
    EXPECT_TRUE(log->Contains("checkpointDone:2"));
}

TEST_F(PlayerZones, EachZoneTagHasItsOwnReaction) {
    using Cue = Ref<GameObject> Level::*;
    // Each row gives one zone tag, whether the leg has a route, and the checkpoint count and cue
    // expected after a single enter.
    struct Case {
        const char* tag;
        bool legHasRoute;
        int checkpointAfter;
        Cue cue;  // the cue object that must be shown, if any
    };
    const Case cases[] = {
        {"tagCheckpoint", true, 1, nullptr},
        {"tagCheckpoint", false, 0, nullptr},  // a leg without a checkpoint parent ignores it
        {"StartCheckpoint", true, 0, nullptr},
        {"StartCheckpoint", false, 0, nullptr},
        {"tagjump", true, 0, &Level::Indications2},
        {"tagtutHit", true, 0, &Level::IndicationKick},
        {"tagpunch", true, 0, &Level::IndicationPunch},
        {"tagcatch", true, 0, &Level::IndicationCatch},
        {"tagtutsnatch", true, 0, &Level::IndicationSnatch},
        {"Untagged", true, 0, nullptr},
    };
    const Cue allCues[] = {&Level::Indications,     &Level::Indications2,    &Level::IndicationKick,
                           &Level::IndicationCatch, &Level::IndicationPunch, &Level::IndicationSnatch};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + (c.legHasRoute ? " with a route" : " without a route"));
        scenes::LevelDef def = SimpleLevel();
        if (!c.legHasRoute) def.levelthing[0].Prntcheckpoints.reset();
        // Every cue gets a pose so that all six objects exist; the loop at the end reads each of
        // them, whichever tag is tested.
        for (auto* cue : {&def.Indications, &def.Indications2, &def.IndicationKick, &def.IndicationCatch,
                          &def.IndicationPunch, &def.IndicationSnatch})
            *cue = scenes::Pose{{0, 0, 30}, {}};
        Start(def);
        Transform* route = Route();
        if (route) route->gameObject()->SetActive(false);  // so that the start zone has something to reveal
        Transform* targetBefore = ArrowLookAt::instance->Target.Get();

        // The handler is called by hand, and the zone stands far from the sensor at z = -200, so
        // the physics step cannot deliver the same enter again.
        sensor->OnTriggerEnter(Zone(c.tag, {50, 0, 50}));
        Steps(1);

        EXPECT_EQ(SessionManager::Checkpoint, c.checkpointAfter);
        const bool revealed = route && std::string(c.tag) == "StartCheckpoint";
        if (route) {
            EXPECT_EQ(route->gameObject()->activeSelf(), revealed);
        }
        // Three outcomes for the arrow: a counted checkpoint moves it to the second one, a
        // revealed route to the first, and anything else must leave the target untouched.
        if (c.checkpointAfter == 1) EXPECT_EQ(ArrowLookAt::instance->Target.Get(), route->GetChild(1));
        else if (revealed) EXPECT_EQ(ArrowLookAt::instance->Target.Get(), route->GetChild(0));
        else EXPECT_EQ(ArrowLookAt::instance->Target.Get(), targetBefore);
        // A null cue equals none of the six pointers, so rows without a cue require all six to
        // stay hidden.
        for (Cue cue : allCues) EXPECT_EQ((CurrentLevel().*cue)->activeSelf(), cue == c.cue);
    }
}

// The delay runs on scaled time: 1.9 s pass, the 5 s at scale 0 add nothing, and 0.2 s more bring
// it to 2.1 s, past the 2 s mark.
TEST_F(PlayerZones, TouchZoneShowsItsHintTwoSecondsLaterAndNotWhilePaused) {
    scenes::LevelDef def = SimpleLevel();
    def.Indications = scenes::Pose{{0, 0, 30}, {}};
    Start(def);
    sensor->OnTriggerEnter(Zone("Touchpoint", {50, 0, 50}));
    StepSeconds(1.9);
    EXPECT_FALSE(CurrentLevel().Indications->activeSelf());
    platform::Time::SetTimeScale(0);
    StepSeconds(5);
    EXPECT_FALSE(CurrentLevel().Indications->activeSelf());
    platform::Time::SetTimeScale(1);
    StepSeconds(0.2);
    EXPECT_TRUE(CurrentLevel().Indications->activeSelf());
}

TEST_F(PlayerZones, StayingThreeSecondsOrLessNeverFinishesTheLeg) {
    struct Case {
        int staySteps;  // 0.02 s each, after the entering step
        bool finished;
    };
    // The stay must exceed 3 s: 100 steps are 2 s, 150 are exactly 3 s and still too short, 152
    // are 3.04 s and finish the leg.
    const Case cases[] = {{100, false}, {150, false}, {152, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.staySteps) + " stay steps");
        StartWithZones(TwoLegs());
        MoveSensor(Above(Bay()));
        // The extra step is the one in which the sensor enters the bay.
        Steps(1 + c.staySteps);
        EXPECT_EQ(SessionManager::VehicleNo, c.finished ? 1 : 0);
        EXPECT_EQ(gameplay::GameControl::driving, !c.finished) << "parking a leg ejects the player";
        EXPECT_EQ(SessionManager::CarSnatch, c.finished ? 1 : 0) << "and counts the vehicle left";
        EXPECT_EQ(BarShown(), !c.finished);
        EXPECT_FALSE(SessionManager::GameComplete);
    }
}

TEST_F(PlayerZones, AnyExitRestartsTheParkingTimer) {
    StartWithZones(TwoLegs());
    // A zone over the bay that the test takes away while the player stays.
    platform::BoxCollider* other = Zone("tagCheckpoint", Above(Bay()), {2, 2, 2});
    MoveSensor(Above(Bay()));
    StepSeconds(2.5);
    EXPECT_GT(sensor->stytime, 2.3f);
    EXPECT_TRUE(BarShown());

    // Moving the zone away gives the sensor an exit from a collider that is not the bay, while the
    // sensor itself stays parked.
    other->transform()->SetPosition({-300, 0, -300});
    Steps(1);
    EXPECT_LE(sensor->stytime, 0.021f) << "back to 0 (plus the stay of that same step)";
    // One step out of the 3 s stay fills 0.02 / 3, about 0.007, so the limit of 0.01 allows that
    // step but not a second.
    EXPECT_LE(Manager().ParkingImage->GetComponent<platform::Image>()->fillAmount, 0.01f);
    StepSeconds(2.5);
    EXPECT_EQ(SessionManager::VehicleNo, 0) << "5 s in the bay, but only 2.5 since the exit";

    // Leaving the bay itself and coming back starts from 0 too.
    MoveSensor({3, 1, -50});
    // Without a step between the two moves the physics would never see the sensor outside the bay,
    // and there would be no exit.
    Steps(1);
    MoveSensor(Above(Bay()));
    StepSeconds(2.5);
    EXPECT_EQ(SessionManager::VehicleNo, 0);
    // 2.5 + 0.7 = 3.2 s since coming back, now over the limit.
    StepSeconds(0.7);
    EXPECT_EQ(SessionManager::VehicleNo, 1);
}

TEST_F(PlayerZones, ParkingTheLastLegCompletesTheLevelWithThePlayerSeated) {
    StartWithZones(TwoLegs());
    MoveSensor(Above(Bay()));
    StepSeconds(3.2);
    ASSERT_EQ(SessionManager::VehicleNo, 1);
    EXPECT_EQ(Route(1)->gameObject()->activeSelf(), true) << "the next leg's route is shown";
    EXPECT_EQ(ArrowLookAt::instance->Target.Get(), Route(1)->GetChild(0));

    RunSeconds(3.1);  // the get-in lock after the forced exit
    control->GetInVehicle();
    // Bay() is read again because the marker has moved to the second leg's bay; the position used
    // for the first leg is out of date.
    MoveSensor(Above(Bay()));
    StepSeconds(3.2);
    EXPECT_TRUE(gameplay::GameControl::driving);
    // Finishing the last leg does not advance the index, so it stays on a leg that exists.
    EXPECT_EQ(SessionManager::VehicleNo, 1);
    EXPECT_EQ(SessionManager::CarSnatch, 1) << "the last leg counts no vehicle left";
    EXPECT_FALSE(SessionManager::GameStart) << "the flow controller has taken the completion";
    EXPECT_TRUE(log->Contains("Next Level Unlocked"));
}

TEST_F(PlayerZones, ArrowFacesTheLegsVehicleOrHidesAndSurvivesARemovedTarget) {
    StartWithZones(TwoLegs());
    GameObject* arrow = ArrowLookAt::instance->gameObject();
    // Stops the arrow from following, so that the position set next holds for the whole test.
    ArrowLookAt::instance->follow = nullptr;
    arrow->transform()->SetPosition({0, 4, 0});

    // A removed target leaves the arrow as it was.
    GameObject* enemy = GameObject::Create("Enemy");
    enemy->transform()->SetPosition({40, 0, 0});
    ArrowLookAt::instance->Target = enemy->transform();
    Steps(1);
    const glm::quat facing = arrow->transform()->rotation();
    platform::Object::Destroy(enemy);
    // The rotation is compared exactly below, so even a slight turn after the target has gone
    // would fail.
    Steps(2);
    EXPECT_TRUE(arrow->activeSelf());
    EXPECT_EQ(arrow->transform()->rotation(), facing);

    // Route hidden: the arrow faces the leg's vehicle.
    Route(0)->gameObject()->SetActive(false);
    Steps(1);
    const glm::vec3 toVehicle = CurrentLevel().CVehicle[0]->position() - arrow->transform()->position();
    // Height is dropped because the arrow hangs 4 units up and only its heading matters; a dot
    // product above 0.99 means within about 8 degrees.
    EXPECT_GT(glm::dot(glm::normalize(glm::vec3(toVehicle.x, 0, toVehicle.z)), arrow->transform()->forward()), 0.99f);

    // No leg vehicles listed either: it hides until a start zone turns it on.
    CurrentLevel().CVehicle.clear();
    Steps(1);
    EXPECT_FALSE(arrow->activeSelf());
    Steps(5);
    EXPECT_FALSE(arrow->activeSelf());
    // The route was hidden above, so this start zone has one to reveal, which gives the arrow a
    // target again.
    sensor->OnTriggerEnter(Zone("StartCheckpoint", {50, 0, 50}));
    Steps(2);
    EXPECT_TRUE(arrow->activeSelf());
}

}  // namespace
}  // namespace citybus::test
