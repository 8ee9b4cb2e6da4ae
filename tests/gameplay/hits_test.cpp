// The task counters fed by strikes: AI vehicles struck by the hit zone, and
// pedestrians punched, caught or run over, with kill levels.
#include <gtest/gtest.h>

#include "gameplay/AIVehicleHit.h"
#include "gameplay/PublicReaction.h"
#include "gameplay/SessionManager.h"
#include "platform/vehicles/pedestrian.h"
#include "platform/vehicles/vehicle.h"
#include "tests/gameplay/play_fixture.h"

namespace citybus::test {
namespace {

using gameplay::AIVehicleHit;
using gameplay::ArrowLookAt;
using gameplay::PublicReaction;
using gameplay::SessionManager;
using platform::GameObject;

// Vehicle() turns each value into components: Bike gets a Bike component, while Car and Bus both
// get a Car component and differ only in its isBus flag.
enum class Kind { Car, Bus, Bike };

// The tests call OnTriggerEnter and OnCollisionEnter directly instead of moving shapes into each
// other, so a strike happens at a known moment. Time is stepped only where a delay or a later
// effect is being checked.
class Hits : public PlayTest {
protected:
    /// An AI vehicle, far from everything, with its hit effect at child 4.
    static AIVehicleHit* Vehicle(Kind kind, glm::vec3 at) {
        GameObject* go = GameObject::Create("AI");
        go->transform()->SetPosition(at);
        go->tag = "Vehicle";
        auto* body = go->AddComponent<platform::Rigidbody>();
        // Without gravity the vehicle does not fall while seconds are stepped, so any speed it has
        // comes from the strike.
        body->useGravity = false;
        if (kind == Kind::Bike) go->AddComponent<platform::vehicles::Bike>();
        else go->AddComponent<platform::vehicles::Car>()->isBus = kind == Kind::Bus;
        // Children 0 to 3 start active and child 4 inactive, so finding child 4 active later
        // proves that the strike switched it on.
        for (int i = 0; i < 5; ++i) GameObject::Create("Part" + std::to_string(i), go->transform())->SetActive(i != 4);
        // Added last, when the body, the vehicle kind and the children are already in place for it
        // to find.
        return go->AddComponent<AIVehicleHit>();
    }
    /// The player's hit zone: a sphere trigger tagged "hit".
    static platform::SphereCollider* HitZone() {
        GameObject* go = GameObject::Create("HitZone");
        go->tag = "hit";
        auto* sphere = go->AddComponent<platform::SphereCollider>();
        sphere->isTrigger = true;
        return sphere;
    }
    // `kind` is set before PublicReaction is added. The default position is 300 m out along z,
    // away from the level's start.
    static PublicReaction* Pedestrian(int kind = 0, glm::vec3 at = {0, 0, 300}) {
        GameObject* go = GameObject::Create("Public");
        go->transform()->SetPosition(at);
        go->AddComponent<platform::vehicles::Pedestrian>()->kind = kind;
        return go->AddComponent<PublicReaction>();
    }
    /// A collision with a vehicle body moving at `speed` m/s.
    static platform::Collision VehicleAt(float speed) {
        GameObject* go = GameObject::Create("Bus");
        go->tag = "Vehicle";
        platform::Collision c;
        c.collider = go->AddComponent<platform::BoxCollider>();
        c.rigidbody = go->AddComponent<platform::Rigidbody>();
        c.rigidbody->SetEnabled(false);  // outside the world: it keeps the velocity it is given
        c.rigidbody->SetVelocity({0, 0, speed});
        return c;
    }
    static void Strike(AIVehicleHit* vehicle, platform::SphereCollider* zone) {
        // A counted strike switches the zone off, so it is switched on again before each one.
        // After the call, zone->IsEnabled() tells whether the strike counted: off if it did, on if
        // it did not.
        zone->SetEnabled(true);
        vehicle->OnTriggerEnter(zone);
    }
    // Turns all three vehicle tasks on, each with its own target, so a strike credited to the
    // wrong kind would show in that kind's counter.
    static scenes::LevelDef Targets(int cars, int buses, int bikes) {
        scenes::LevelDef def = SimpleLevel();
        def.usehitCar = def.usehitBus = def.usehitBike = true;
        def.carhits = cars;
        def.bushits = buses;
        def.bikehits = bikes;
        return def;
    }
};

TEST_F(Hits, EachVehicleCountsOnceAsItsKindAndCountersStopAtTheTarget) {
    // Two cars is low enough for the loop below to run past the target. Five buses and five bikes
    // are never reached here.
    Start(Targets(2, 5, 5));
    platform::SphereCollider* zone = HitZone();
    AIVehicleHit* car = Vehicle(Kind::Car, {100, 50, 0});
    AIVehicleHit* bus = Vehicle(Kind::Bus, {200, 50, 0});
    AIVehicleHit* bike = Vehicle(Kind::Bike, {300, 50, 0});

    Strike(car, zone);
    EXPECT_FALSE(zone->IsEnabled()) << "a counted strike switches the hit zone off";
    EXPECT_TRUE(car->transform()->GetChild(4)->gameObject()->activeSelf()) << "hit effect";
    const float firstPush = car->GetComponent<platform::Rigidbody>()->speed();
    EXPECT_GT(firstPush, 50.0f);
    Strike(car, zone);
    // Two seconds is longer than the 1.5 second disarming, so only the AlreadyHitted mark can keep
    // the third strike from counting.
    StepSeconds(2);  // re-armed, but already counted
    Strike(car, zone);
    EXPECT_TRUE(zone->IsEnabled()) << "an uncounted strike leaves the zone on";
    EXPECT_EQ(SessionManager::hitcar, 1);
    EXPECT_EQ(log->Count("HitOnceCalled"), 1) << "strikes that count nothing do not re-arm";

    Strike(bus, zone);
    EXPECT_EQ(SessionManager::hitBus, 1);
    EXPECT_EQ(SessionManager::hitcar, 1) << "a bus counts only as a bus";
    Strike(bike, zone);
    EXPECT_EQ(SessionManager::hitbik, 1);

    // Three new cars after the one already counted make four countable strikes against a target of
    // 2, so the counter has to stop by itself.
    for (int i = 0; i < 3; ++i) Strike(Vehicle(Kind::Car, {400.0f + 50 * i, 50, 0}), zone);
    EXPECT_EQ(SessionManager::hitcar, 2) << "capped at the target";
    EXPECT_TRUE(Hud().TextCarhit->transform()->GetChild(3)->gameObject()->activeSelf());

    // Anything but the hit zone is ignored.
    AIVehicleHit* other = Vehicle(Kind::Car, {600, 50, 0});
    GameObject* punch = GameObject::Create("Punch");
    punch->tag = "punch";
    // The tag decides: this is the same collider type as the hit zone but tagged "punch". The car
    // must stay unmarked, or a later real strike on it would be lost.
    other->OnTriggerEnter(punch->AddComponent<platform::SphereCollider>());
    EXPECT_FALSE(other->AlreadyHitted);
}

TEST_F(Hits, StrikeDisarmsTheVehicleForOneAndAHalfSeconds) {
    Start(Targets(5, 5, 5));
    AIVehicleHit* car = Vehicle(Kind::Car, {100, 50, 0});
    Strike(car, HitZone());
    EXPECT_FALSE(car->hitonce);
    // The checks at 1.4 s and 1.6 s bracket the 1.5 second delay with a tenth of a second to spare
    // on either side.
    StepSeconds(1.4);
    EXPECT_FALSE(car->hitonce);
    StepSeconds(0.2);
    EXPECT_TRUE(car->hitonce);
    // Re-arming restores hitonce only. AlreadyHitted stays set, which is what keeps a vehicle from
    // counting twice.
    EXPECT_TRUE(car->AlreadyHitted);
}

TEST_F(Hits, APedestrianRunOverAtExactlyTenMetresPerSecondStaysUp) {
    Start(SimpleLevel());
    // The limit is strict: 10.0 leaves the pedestrian standing and 10.01 knocks it down. The exact
    // value 10.0 tells "above" from "at or above".
    const std::pair<float, bool> cases[] = {{9.5f, false}, {10.0f, false}, {10.01f, true}, {25.0f, true}};
    for (auto [speed, down] : cases) {
        SCOPED_TRACE("at " + std::to_string(speed) + " m/s");
        // Each speed gets a new pedestrian and a new vehicle, so no case starts with a body that
        // is already down.
        PublicReaction* p = Pedestrian();
        p->OnCollisionEnter(VehicleAt(speed));
        EXPECT_EQ(p->GetComponent<platform::vehicles::Pedestrian>()->knockedDown(), down);
    }
    // Only the 10.01 and 25 m/s cases kill. The counter adds up over the whole loop.
    EXPECT_EQ(SessionManager::killedEnemy, 2);
    EXPECT_EQ(SessionManager::publicpunch, 0) << "running over is not a punch";
}

TEST_F(Hits, PunchKnocksDownCountsAKillAndAPunchOnce) {
    scenes::LevelDef def = SimpleLevel();
    def.usepublicPunch = true;
    def.publicpunch = 5;
    Start(def);
    GameObject* zone = GameObject::Create("PunchZone");
    zone->tag = "punch";
    auto* sphere = zone->AddComponent<platform::SphereCollider>();
    PublicReaction* p = Pedestrian();
    // The pedestrian is destroyed during the test, so its end is checked through a Ref, which
    // turns false, and not through the raw pointer, which would dangle.
    platform::Ref<PublicReaction> alive = p;
    p->OnTriggerEnter(sphere);
    p->OnTriggerEnter(sphere);  // a body already down reacts no more
    EXPECT_TRUE(p->knockedDown());
    EXPECT_EQ(SessionManager::killedEnemy, 1);
    EXPECT_EQ(SessionManager::publicpunch, 1);
    EXPECT_TRUE(log->Contains("0:1"));
    EXPECT_TRUE(log->Contains("Enemy Killed"));
    StepSeconds(10.2);
    EXPECT_FALSE(alive) << "removed 10 seconds after the knock-down";
}

TEST_F(Hits, HoldZonePicksThePedestrianUpAndShowsItsFigure) {
    scenes::LevelDef def = SimpleLevel();
    // The level needs a pose for IndicationCatch, as the checks at the end read that object.
    def.IndicationCatch = scenes::Pose{{0, 0, 30}, {}};
    Start(def);
    GameObject* zone = GameObject::Create("HoldZone");
    zone->tag = "hold";
    // Six figures with indices 0 to 5, all hidden. The pedestrian's kind picks the child to show,
    // so kind 4 must turn on Figure4.
    for (int i = 0; i < 6; ++i) GameObject::Create("Figure" + std::to_string(i), zone->transform())->SetActive(false);
    PublicReaction* p = Pedestrian(4);
    p->OnTriggerEnter(zone->AddComponent<platform::SphereCollider>());
    // The pedestrian is only deactivated, not destroyed, so `p` can still be read here.
    EXPECT_FALSE(p->gameObject()->activeSelf());
    EXPECT_TRUE(gameplay::GameControl::catched);
    EXPECT_EQ(SessionManager::publicHold, 4);
    EXPECT_TRUE(zone->transform()->GetChild(4)->gameObject()->activeSelf());
    // 2.9 s and then 3.1 s bracket a cue delay of three seconds.
    StepSeconds(2.9);
    EXPECT_FALSE(CurrentLevel().IndicationCatch->activeSelf());
    StepSeconds(0.2);
    EXPECT_TRUE(CurrentLevel().IndicationCatch->activeSelf()) << "the catch cue prompts the throw";
}

TEST_F(Hits, KillLevelCompletesOnTheThirdDeathAndRunOversMoveTheArrow) {
    scenes::LevelDef def = SimpleLevel();
    def.KillEnemy = true;
    // Three enemies make TotalEnemy 3, so the level completes at the third kill, whoever the
    // victims are.
    def.Enemies = {{{10, 0, 0}, {}}, {{20, 0, 0}, {}}, {{30, 0, 0}, {}}};
    Start(def);
    ASSERT_EQ(SessionManager::TotalEnemy, 3);
    const auto& enemies = CurrentLevel().Enemies;
    EXPECT_EQ(ArrowLookAt::instance->Target.Get(), enemies[0].Get());

    // At 15 m/s the vehicle is above the 10 m/s limit, so this is a kill. It moves the arrow from
    // enemy 0 to enemy 1.
    Pedestrian(2)->OnCollisionEnter(VehicleAt(15));  // not one of the enemies: still counts
    EXPECT_EQ(ArrowLookAt::instance->Target.Get(), enemies[1].Get());
    GameObject* zone = GameObject::Create("PunchZone");
    zone->tag = "punch";
    Pedestrian(5)->OnTriggerEnter(zone->AddComponent<platform::SphereCollider>());
    EXPECT_EQ(ArrowLookAt::instance->Target.Get(), enemies[1].Get()) << "a punch kill leaves the arrow";
    EXPECT_FALSE(SessionManager::GameComplete);
    // The third kill is a run-over again. GameComplete is set within this call, before any step
    // has run.
    Pedestrian(0)->OnCollisionEnter(VehicleAt(15));
    EXPECT_TRUE(SessionManager::GameComplete);
    EXPECT_EQ(SessionManager::killedEnemy, 3);
    EXPECT_EQ(ArrowLookAt::instance->Target.Get(), enemies[1].Get()) << "no enemy after the last";
    // The unlock message is looked for only after a step, unlike the counters, which change at
    // once.
    Steps(1);
    EXPECT_TRUE(log->Contains("Next Level Unlocked"));
}

}  // namespace
}  // namespace citybus::test
