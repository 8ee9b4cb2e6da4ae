/*
 * Runs small scenes through a physics world and checks falling, contacts, triggers, queries, live
 * edits and joints. A test builds its objects inside BuildScene, keeps pointers to the ones it
 * needs, advances time with RunSeconds, Frames or engine.Tick, and then reads transforms or the
 * strings a Recorder gathered. Ground tops out at y = 0 and sizes are full extents, and the
 * expected heights and distances follow from that. Counts add up over a whole test, so a later
 * check includes the events of the earlier steps.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "tests/support/engine_fixture.h"

using namespace platform;
using citybus::test::EngineTest;

namespace {

// Records every physics callback as "Phase:otherTag".
class Recorder : public Behaviour {
public:
    // Kept in order of arrival; the trigger test relies on this when it looks at the first and
    // last entries.
    std::vector<std::string> events;
    // Overwritten by each collision enter, so it describes the first impact only while the enter
    // count is one.
    Collision lastCollision;
    // The tag is read as the callback arrives, so tags have to be set before the world steps;
    // changing one later does not alter events already recorded.
    void OnTriggerEnter(Collider* o) override { events.push_back("TriggerEnter:" + o->gameObject()->tag); }
    void OnTriggerStay(Collider* o) override { events.push_back("TriggerStay:" + o->gameObject()->tag); }
    void OnTriggerExit(Collider* o) override { events.push_back("TriggerExit:" + o->gameObject()->tag); }
    void OnCollisionEnter(const Collision& c) override {
        events.push_back("CollisionEnter:" + c.gameObject()->tag);
        lastCollision = c;
    }
    void OnCollisionExit(const Collision& c) override { events.push_back("CollisionExit:" + c.gameObject()->tag); }
    // Matches the whole string, phase and tag together, so an event from an object with another
    // tag is not counted.
    int Count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
};

class PhysicsWorldTest : public EngineTest {
protected:
    // A member of the derived fixture, so it is constructed after the EngineTest base and
    // destroyed before it.
    PhysicsWorld world{engine};

    // Adds no Rigidbody, which makes the box static. The position is its centre and the size its
    // full extent: centre y 1 with height 2 spans y 0 to 2.
    GameObject* Box(const std::string& name, glm::vec3 pos, glm::vec3 size, bool trigger = false) {
        auto* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        auto* c = go->AddComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return go;
    }
    // Dynamic, and falls unless the caller turns gravity off or makes the body kinematic. It comes
    // to rest with its centre one radius above the surface.
    GameObject* Ball(const std::string& name, glm::vec3 pos, float radius = 0.5f) {
        auto* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        go->AddComponent<Rigidbody>();
        go->AddComponent<SphereCollider>()->radius = radius;
        return go;
    }
    // Centre y -0.5 and height 1 put the top at y = 0, so a ball of radius 0.5 rests at y 0.5.
    GameObject* Ground() { return Box("Ground", {0, -0.5f, 0}, {100, 1, 100}); }
    // A ball tagged "Player" hanging where it is put.
    GameObject* FloatingPlayer(glm::vec3 pos) {
        GameObject* ball = Ball("Mover", pos);
        ball->tag = "Player";
        // Without this the ball would fall out of the zone it is placed in, and an overlap could
        // end for the wrong reason.
        ball->GetComponent<Rigidbody>()->useGravity = false;
        return ball;
    }
};

TEST_F(PhysicsWorldTest, BodyFallsAndComesToRestOnABox) {
    GameObject* ball = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        Box("Table", {0, 1, 0}, {4, 2, 4})->tag = "Table";  // top at y = 2
        ball = Ball("Ball", {0.5f, 6, 0});
    });
    RunSeconds(0.5);
    // Half a second of free fall is 0.5 * 9.81 * 0.25, about 1.23 m, down to y 4.77. The bound
    // uses 0.2 in place of 0.25, which gives 5.02 and leaves room for the error of stepping.
    EXPECT_LT(ball->transform()->position().y, 6.0f - 0.5f * 9.81f * 0.2f) << "falls under gravity";
    RunSeconds(2.5);
    EXPECT_NEAR(ball->transform()->position().y, 2.5f, 0.05f) << "rests on the table top";
    EXPECT_NEAR(ball->GetComponent<Rigidbody>()->speed(), 0.0f, 0.05f);
}

TEST_F(PhysicsWorldTest, CollisionEnterCarriesTheOtherColliderTagAndImpactVelocity) {
    Recorder* rec = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        Ground()->tag = "Floor";
        auto* ball = Ball("Ball", {0, 5, 0});
        rec = ball->AddComponent<Recorder>();
    });
    // The 4.5 m fall takes about 0.96 s, so roughly a second of rest follows in which a repeated
    // enter or a stray exit would show up.
    RunSeconds(2);
    ASSERT_EQ(rec->Count("CollisionEnter:Floor"), 1);
    // Dropped from 4.5 m above contact: about 9.4 m/s at impact.
    EXPECT_NEAR(glm::length(rec->lastCollision.relativeVelocity), 9.4f, 0.8f);
    // The velocity is the other side's less the recorder's own: 0 - (-9.4) = +9.4 upwards.
    EXPECT_GT(rec->lastCollision.relativeVelocity.y, 0) << "the floor comes up towards the falling ball";
    ASSERT_GT(rec->lastCollision.contactCount, 0);
    // The normal points from the floor towards the object that receives the callback, here
    // straight up.
    EXPECT_NEAR(rec->lastCollision.GetContact(0).normal.y, 1.0f, 0.05f);
    EXPECT_NEAR(rec->lastCollision.GetContact(0).point.y, 0.0f, 0.15f) << "one step of penetration at most";
    EXPECT_EQ(rec->Count("CollisionExit:Floor"), 0) << "a resting contact stays";
}

TEST_F(PhysicsWorldTest, TriggerEnterStayExitReachBothSidesWithTheOtherTag) {
    Recorder* zoneRec = nullptr;
    Recorder* bodyRec = nullptr;
    Rigidbody* rb = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        auto* zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
        zone->tag = "tagCheckpoint";
        zoneRec = zone->AddComponent<Recorder>();
        auto* mover = Ball("Mover", {-5, 0, 0});
        mover->tag = "Player";
        rb = mover->GetComponent<Rigidbody>();
        rb->useGravity = false;
        bodyRec = mover->AddComponent<Recorder>();
    });
    // The zone reaches 1 m from its centre and the ball 0.5 m, so they overlap from x -1.5 to 1.5.
    // Starting at -5 with 5 m/s, the ball enters at 0.7 s and leaves at 1.3 s, well inside the 2.2
    // s run.
    rb->SetVelocity({5, 0, 0});  // through the zone in about 0.6 s, out by 2 s
    RunSeconds(2.2);
    EXPECT_EQ(bodyRec->Count("TriggerEnter:tagCheckpoint"), 1);
    EXPECT_GT(bodyRec->Count("TriggerStay:tagCheckpoint"), 5);
    EXPECT_EQ(bodyRec->Count("TriggerExit:tagCheckpoint"), 1);
    EXPECT_EQ(zoneRec->Count("TriggerEnter:Player"), 1);
    EXPECT_EQ(zoneRec->Count("TriggerExit:Player"), 1);
    // Must stop the test when the list is empty, because front() and back() are undefined on an
    // empty vector.
    ASSERT_FALSE(bodyRec->events.empty());
    EXPECT_EQ(bodyRec->events.front(), "TriggerEnter:tagCheckpoint");
    EXPECT_EQ(bodyRec->events.back(), "TriggerExit:tagCheckpoint");
    EXPECT_EQ(bodyRec->Count("CollisionEnter:tagCheckpoint"), 0) << "a trigger pushes nothing";
}

TEST_F(PhysicsWorldTest, StaticTriggerDoesNotReportStaticColliders) {
    Recorder* rec = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        // Neither box has a Rigidbody and the wall lies wholly inside the zone, so the silence
        // comes from both being static and not from a gap between them.
        rec = Box("Zone", {0, 0, 0}, {4, 4, 4}, true)->AddComponent<Recorder>();
        Box("Wall", {0, 0, 0}, {1, 1, 1});
    });
    RunSeconds(0.2);
    EXPECT_TRUE(rec->events.empty());
}

// Disabling the collider, deactivating its object or destroying it ends the
// overlap without an exit message; coming back sends a new enter.
struct SilentEnd {
    const char* name;
    // A plain function pointer, so the lambdas given here cannot capture and must reach what they
    // change through the mover.
    void (*end)(GameObject* mover);
    void (*restore)(GameObject* mover);  // null when it cannot come back
};

class PhysicsOverlapEnd : public PhysicsWorldTest, public ::testing::WithParamInterface<SilentEnd> {};

TEST_P(PhysicsOverlapEnd, EndsWithoutExitAndReentersOnReturn) {
    Recorder* zoneRec = nullptr;
    GameObject* mover = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        auto* zone = Box("Zone", {0, 0, 0}, {4, 4, 4}, true);
        zoneRec = zone->AddComponent<Recorder>();
        mover = FloatingPlayer({0, 0, 0});
    });
    RunSeconds(0.1);
    ASSERT_EQ(zoneRec->Count("TriggerEnter:Player"), 1);
    GetParam().end(mover);
    RunSeconds(0.2);
    EXPECT_EQ(zoneRec->Count("TriggerExit:Player"), 0);
    // The count is taken 0.2 s after the end and compared after another 0.2 s, so a stay from the
    // moment of ending itself would not fail the test.
    const int stays = zoneRec->Count("TriggerStay:Player");
    RunSeconds(0.2);
    EXPECT_EQ(zoneRec->Count("TriggerStay:Player"), stays) << "no stay once ended";
    // A destroyed mover has no way back and its pointer must not be used again, so that case stops
    // here.
    if (!GetParam().restore) return;
    GetParam().restore(mover);
    RunSeconds(0.1);
    // The total for the whole test: one enter from the start and one from the return.
    EXPECT_EQ(zoneRec->Count("TriggerEnter:Player"), 2);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Ways, PhysicsOverlapEnd,
    ::testing::Values(
        SilentEnd{"DisableCollider", [](GameObject* m) { m->GetComponent<Collider>()->SetEnabled(false); },
                  [](GameObject* m) { m->GetComponent<Collider>()->SetEnabled(true); }},
        SilentEnd{"DeactivateObject", [](GameObject* m) { m->SetActive(false); },
                  [](GameObject* m) { m->SetActive(true); }},
        SilentEnd{"DestroyObject", [](GameObject* m) { Object::Destroy(m); }, nullptr}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(PhysicsWorldTest, ChildTriggerOfABodyReportsToTheBodyObjectButNeverAgainstItself) {
    Recorder* rootRec = nullptr;
    Recorder* zoneRec = nullptr;
    Rigidbody* rb = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        auto* car = Ball("Car", {-6, 0, 0});
        rb = car->GetComponent<Rigidbody>();
        rb->useGravity = false;
        rootRec = car->AddComponent<Recorder>();
        // The door has a collider but no Rigidbody of its own, so its trigger belongs to the car's
        // body and moves with it.
        auto* door = GameObject::Create("Door", car->transform());
        door->tag = "HandleTrigger";
        door->transform()->SetLocalPosition({0, 0, 1});
        auto* zone = door->AddComponent<SphereCollider>();
        zone->isTrigger = true;
        zone->radius = 1;
        zoneRec = door->AddComponent<Recorder>();
        // The post spans z 0.35 to 0.85. The car's sphere reaches z 0.5 and the door's zone covers
        // z 0 to 2, so both sweep through the post as the car passes x = 0.
        Box("Post", {0, 0, 0.6f}, {0.5f, 0.5f, 0.5f}, true)->tag = "Post";
    });
    rb->SetVelocity({4, 0, 0});
    // At 4 m/s the car goes from x -6 to x 2, past the post at x 0.
    RunSeconds(2);
    EXPECT_EQ(zoneRec->Count("TriggerEnter:Post"), 1) << "the child trigger moved with its body";
    EXPECT_EQ(rootRec->Count("TriggerEnter:Post"), 2) << "the body object hears its sphere and its child zone";
    EXPECT_EQ(rootRec->Count("TriggerEnter:HandleTrigger"), 0) << "a body never overlaps its own parts";
    // The car keeps the default tag, so an enter from its own sphere would be recorded under
    // "Untagged".
    EXPECT_EQ(zoneRec->Count("TriggerEnter:Untagged"), 0);
}

TEST_F(PhysicsWorldTest, FieldChangesTakeEffectAtTheNextStep) {
    GameObject* ball = nullptr;
    Recorder* rec = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        Ground()->tag = "Floor";
        // Placed exactly one radius above the floor's top, so it touches from the start and has no
        // drop to bounce from.
        ball = Ball("Ball", {0, 0.5f, 0});
        rec = ball->AddComponent<Recorder>();
    });
    RunSeconds(0.3);
    EXPECT_EQ(rec->Count("CollisionEnter:Floor"), 1);
    auto* rb = ball->GetComponent<Rigidbody>();
    // A kinematic body stays put under gravity.
    rb->isKinematic = true;
    RunSeconds(0.5);
    EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.02f);
    // As a trigger on a dynamic body, it falls through the floor and reports overlap.
    ball->GetComponent<Collider>()->isTrigger = true;
    // Both fields change between two steps, so the next step already sees a dynamic body with a
    // trigger and the floor does not hold it.
    rb->isKinematic = false;
    RunSeconds(0.3);
    // 0.3 s of free fall is 0.5 * 9.81 * 0.09, about 0.44 m, which takes the ball from 0.5 to
    // about 0.06.
    EXPECT_LT(ball->transform()->position().y, 0.2f);
    EXPECT_EQ(rec->Count("TriggerEnter:Floor"), 1);
}

TEST_F(PhysicsWorldTest, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
    GameObject* pusher = nullptr;
    GameObject* ball = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        Ground();
        pusher = GameObject::Create("Pusher");
        pusher->transform()->SetPosition({-3, 0.5f, 0});
        pusher->AddComponent<Rigidbody>()->isKinematic = true;
        pusher->AddComponent<BoxCollider>();
        ball = Ball("Ball", {0, 0.5f, 0});
    });
    RunSeconds(0.2);
    for (int i = 0; i < 90; ++i) {
        // The pusher is moved through its Transform, a little each frame, so that the body has a
        // motion to push with; one jump of 4.5 m would not test the same thing.
        pusher->transform()->Translate({0.05f, 0, 0}, Space::World);  // 2.5 m/s at 60 frames a second
        engine.Tick(kFrame);
    }
    EXPECT_NEAR(pusher->transform()->position().x, 1.5f, 1e-3f);
    // The pusher's centre ends at 1.5, beyond the ball's start at 0, so the ball gets past 1.9
    // only by being driven ahead.
    EXPECT_GT(ball->transform()->position().x, 1.9f) << "pushed ahead of the pusher";
}

TEST_F(PhysicsWorldTest, VelocityChangeBeforeTheBodyIsSimulatedIsKept) {
    GameObject* ball = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        ball = Ball("Ball", {0, 10, 0});
        ball->GetComponent<Rigidbody>()->SetEnabled(false);
        ball->GetComponent<Rigidbody>()->useGravity = false;
    });
    auto* rb = ball->GetComponent<Rigidbody>();
    // Given while the body is disabled, so it has to be held until the body is simulated.
    // VelocityChange ignores mass: 200 means 200 m/s.
    rb->AddForce({0, 0, 200}, ForceMode::VelocityChange);
    RunSeconds(0.1);
    EXPECT_NEAR(ball->transform()->position().z, 0.0f, 1e-4f) << "not simulated while disabled";
    rb->SetEnabled(true);
    RunSeconds(0.1);
    EXPECT_NEAR(rb->velocity().z, 200.0f, 1.0f);
    // 200 m/s for 0.1 s is 20 m; the lower bound allows for a step or so that falls outside the
    // run.
    EXPECT_GT(ball->transform()->position().z, 15.0f);
}

TEST_F(PhysicsWorldTest, RaycastAndOverlapSphereFindCollidersAndHonourTriggerChoice) {
    engine.BuildScene("S", [&](Scene&) {
        // The pad is 0.1 high and spans y 0 to 0.1, so the rays at y 0.05 run through its middle
        // and meet it before the wall.
        Box("Pad", {0, 0.05f, 5}, {2, 0.1f, 2}, true)->tag = "Pad";
        Box("Wall", {0, 0, 10}, {4, 4, 1})->tag = "Wall";
        auto* far = Box("Layered", {0, 0, 20}, {4, 4, 1});
        far->layer = 8;
    });
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0.05f, 0}, {0, 0, 1}, 50, hit));
    EXPECT_EQ(hit.collider->tag(), "Pad") << "queries hit triggers by default";
    ASSERT_TRUE(Physics::Raycast({0, 0.05f, 0}, {0, 0, 1}, 50, hit, kAllLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->tag(), "Wall");
    // The wall is centred at z 10 and 1 thick, so its near face is at 9.5.
    EXPECT_NEAR(hit.distance, 9.5f, 0.05f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    // Starts at z 15, behind the wall, with only the layer 8 box ahead. The mask is a bit per
    // layer, so 1u << 8 finds that box and its complement below finds nothing.
    ASSERT_TRUE(Physics::Raycast({0, 0, 15}, {0, 0, 1}, 50, hit, 1u << 8));
    EXPECT_EQ(hit.collider->gameObject()->name, "Layered");
    EXPECT_FALSE(Physics::Raycast({0, 0, 15}, {0, 0, 1}, 50, hit, ~(1u << 8)));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 4, hit, kAllLayers, QueryTriggerInteraction::Ignore))
        << "max distance";

    // The sphere covers z 4.5 to 10.5, which touches the pad (4 to 6) and the wall (9.5 to 10.5)
    // but not the layered box, which begins at 19.5.
    auto all = Physics::OverlapSphere({0, 0, 7.5f}, 3);
    EXPECT_EQ(all.size(), 2u);
    auto solid = Physics::OverlapSphere({0, 0, 7.5f}, 3, kAllLayers, QueryTriggerInteraction::Ignore);
    ASSERT_EQ(solid.size(), 1u);
    EXPECT_EQ(solid[0]->tag(), "Wall");
}

// A neighbourhood gathered once, then swept many times: the same first hit
// as a sweep of the whole world, on bodies too (a part of a body where its
// Transform stands now), and nothing that was not gathered.
TEST_F(PhysicsWorldTest, SweepsOverGatheredCandidatesMeetWhatTheWorldSweepMeets) {
    GameObject* crate = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        Ground();
        Box("Pad", {0, 1, 5}, {2, 2, 2}, true)->tag = "Pad";
        Box("Wall", {0, 1, 10}, {4, 4, 1})->tag = "Wall";
        Box("FarWall", {0, 1, 60}, {4, 4, 1})->tag = "Far";
        // A body whose only solid is a child, off its centre.
        crate = GameObject::Create("Crate");
        crate->transform()->SetPosition({6, 1, 0});
        crate->AddComponent<Rigidbody>()->isKinematic = true;
        GameObject* part = GameObject::Create("Part", crate->transform());
        part->transform()->SetLocalPosition({0, 0, 3});
        part->AddComponent<BoxCollider>()->size = {1, 1, 1};
        part->tag = "Crate";
    });
    Frames(1);
    std::vector<Ref<Collider>> near;
    // The two arguments are opposite corners of the box. It takes in the ground, the wall and the
    // crate's part; the pad is left out as a trigger and the far wall for its distance.
    for (Collider* c : Physics::OverlapBounds({-10, -1, -10}, {10, 5, 20}, kAllLayers, QueryTriggerInteraction::Ignore)) {
        EXPECT_FALSE(c->isTrigger) << c->gameObject()->name;
        EXPECT_NE(c->tag(), "Far") << "beyond the box";
        near.emplace_back(c);
    }
    // No step runs between this move and the sweeps, so they must place the part by its Transform
    // and not by where the last step left it.
    crate->transform()->SetPosition({6, 1, 2});  // moved since it was gathered
    struct Sweep {
        glm::vec3 from, dir;
        const char* meets;  // nullptr: nothing
    };
    // The third sweep starts behind the near wall, so the world still meets the far wall at z 60
    // while the gathered list has nothing ahead.
    const Sweep sweeps[] = {{{0, 1, 0}, {0, 0, 1}, "Wall"}, {{6, 1, -5}, {0, 0, 1}, "Crate"}, {{0, 1, 20}, {0, 0, 1}, nullptr}};
    for (const Sweep& s : sweeps) {
        RaycastHit inTheWorld, gathered;
        const bool inWorld = Physics::SphereCast(s.from, 0.3f, s.dir, 50, inTheWorld, kAllLayers, QueryTriggerInteraction::Ignore);
        const bool inNear = Physics::SphereCast(s.from, 0.3f, s.dir, 50, gathered, near, QueryTriggerInteraction::Ignore);
        if (!s.meets) {
            EXPECT_TRUE(inWorld);
            EXPECT_FALSE(inNear) << "met what was never gathered";
            continue;
        }
        ASSERT_TRUE(inWorld && inNear) << s.meets;
        EXPECT_EQ(gathered.collider->tag(), s.meets);
        EXPECT_EQ(gathered.collider, inTheWorld.collider);
        EXPECT_NEAR(gathered.distance, inTheWorld.distance, 0.02f) << s.meets;
    }
    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast({6, 1, -5}, 0.3f, {0, 0, 1}, 50, hit, near));
    // The part is centred at z 2 + 3 = 5 with its near face at 4.5, which is 9.5 from the start,
    // less the sphere's radius. At the old place the distance would be 7.2.
    EXPECT_NEAR(hit.distance, 9.5f - 0.3f, 0.05f) << "the crate's part where it stands now (z 4.5)";
}

// Only objects with a behaviour that overrides a contact callback are told
// of contacts: one that inherits its callbacks from a base class counts,
// and destroying one such behaviour leaves the object's others told.
class InheritedRecorder final : public Recorder {};

TEST_F(PhysicsWorldTest, ContactsReachInheritedCallbacksAndOutliveAnotherListener) {
    Recorder *inherited = nullptr, *kept = nullptr, *destroyed = nullptr;
    GameObject* mover = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        GameObject* zone = Box("Zone", {0, 0, 0}, {4, 4, 4}, true);
        inherited = zone->AddComponent<InheritedRecorder>();
        // The zones are centred 10 m apart and reach 2 m each way, so the mover is in one at a
        // time and its move ends one overlap and starts the other.
        GameObject* other = Box("Other", {10, 0, 0}, {4, 4, 4}, true);
        destroyed = other->AddComponent<Recorder>();
        kept = other->AddComponent<Recorder>();
        mover = FloatingPlayer({0, 0, 0});
    });
    RunSeconds(0.1);
    EXPECT_EQ(inherited->Count("TriggerEnter:Player"), 1);
    // Goes before the mover arrives, so the enter counted below has to reach the remaining
    // Recorder on the same object.
    Object::Destroy(destroyed);
    mover->transform()->SetPosition({10, 0, 0});
    RunSeconds(0.1);
    // The mover is still there and enabled, so leaving by moving away does send an exit, unlike
    // the endings in PhysicsOverlapEnd.
    EXPECT_EQ(inherited->Count("TriggerExit:Player"), 1);
    EXPECT_EQ(kept->Count("TriggerEnter:Player"), 1);
}

// A shape setting assigned after the world has stepped a long while with
// nothing edited still takes effect at the next step, however it is
// assigned: a value, a braced vector, or another collider's setting.
struct ShapeEdit {
    const char* name;
    void (*edit)(BoxCollider* ground, SphereCollider* ball, BoxCollider* spare, SphereCollider* spareBall);
    float restingY;  // of the ball's centre afterwards; below -1 when it falls through
};

class PhysicsShapeEdit : public PhysicsWorldTest, public ::testing::WithParamInterface<ShapeEdit> {};

TEST_P(PhysicsShapeEdit, TakesEffectAtTheNextStepAfterQuietSteps) {
    GameObject* ball = nullptr;
    BoxCollider* ground = nullptr;
    BoxCollider* spare = nullptr;
    SphereCollider* spareBall = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        ground = Ground()->GetComponent<BoxCollider>();
        ball = Ball("Ball", {0, 0.5f, 0});
        // Far off, only lending their settings.
        spare = Box("Spare", {500, 0, 0}, {100, 0.2f, 100}, true)->GetComponent<BoxCollider>();
        spareBall = Ball("SpareBall", {-500, 0, 0}, 0.25f)->GetComponent<SphereCollider>();
        // Kinematic, or it would fall for the whole test with nothing beneath it.
        spareBall->GetComponent<Rigidbody>()->isKinematic = true;
    });
    // The quiet second: the ball settles and nothing is edited, so the edit below has to be
    // noticed by a world at rest.
    RunSeconds(1);
    ASSERT_NEAR(ball->transform()->position().y, 0.5f, 0.02f);
    GetParam().edit(ground, ball->GetComponent<SphereCollider>(), spare, spareBall);
    RunSeconds(1);
    const float y = ball->transform()->position().y;
    // A resting height below -1 only marks a fall. A second of free fall ends near y -4.4, so no
    // exact height is compared.
    if (GetParam().restingY < -1) EXPECT_LT(y, -1.0f);
    else EXPECT_NEAR(y, GetParam().restingY, 0.03f);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PhysicsShapeEdit,
    ::testing::Values(
        ShapeEdit{"BallRadius", [](BoxCollider*, SphereCollider* b, BoxCollider*, SphereCollider*) { b->radius = 0.25f; },
                  0.25f},
        ShapeEdit{"BallRadiusOfAnother",
                  [](BoxCollider*, SphereCollider* b, BoxCollider*, SphereCollider* s) { b->radius = s->radius; }, 0.25f},
        ShapeEdit{"GroundCenter", [](BoxCollider* g, SphereCollider*, BoxCollider*, SphereCollider*) { g->center = {0, -1, 0}; },
                  -0.5f},
        ShapeEdit{"GroundSizeOfAnother",
                  [](BoxCollider* g, SphereCollider*, BoxCollider* s, SphereCollider*) { g->size = s->size; }, 0.1f},
        ShapeEdit{"GroundTriggerOfAnother",
                  [](BoxCollider* g, SphereCollider*, BoxCollider* s, SphereCollider*) { g->isTrigger = s->isTrigger; },
                  -2.0f}),
    [](const auto& test) { return std::string(test.param.name); });

// Scenery placed by the hundred as one collider: each box of the set holds
// a body up and answers rays and sweeps as the set; a new set of boxes takes
// effect at the next step.
TEST_F(PhysicsWorldTest, ASetOfBoxesIsOneColliderWhoseEveryBoxIsSolid) {
    BoxSetCollider* set = nullptr;
    GameObject* ball = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        GameObject* posts = GameObject::Create("Posts");
        posts->transform()->SetPosition({0, 0, 10});
        set = posts->AddComponent<BoxSetCollider>();
        // Each box is a centre and a size relative to the object at z 10. The two stand at x -3
        // and x 3, span z 9.5 to 10.5 in the world and have their tops at y 2.
        set->SetBoxes({{{-3, 1, 0}, {1, 2, 1}}, {{3, 1, 0}, {1, 2, 1}}});
        ball = Ball("Ball", {3, 3, 10}, 0.4f);
    });
    RunSeconds(1);
    EXPECT_NEAR(ball->transform()->position().y, 2.4f, 0.05f) << "rests on the box under it";
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({-3, 1, 0}, {0, 0, 1}, 50, hit));
    EXPECT_EQ(hit.collider, set);
    EXPECT_NEAR(hit.distance, 9.5f, 0.05f);
    // The boxes end at x -2.5 and 2.5, so a ray along x 0 passes unless the set is wrongly treated
    // as one big box.
    EXPECT_FALSE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, 50, hit)) << "nothing between the boxes";
    std::vector<Ref<Collider>> gathered;
    for (Collider* c : Physics::OverlapBounds({-10, 0, 0}, {10, 5, 20})) gathered.emplace_back(c);
    ASSERT_TRUE(Physics::SphereCast({-3, 1, 0}, 0.3f, {0, 0, 1}, 50, hit, gathered));
    EXPECT_EQ(hit.collider, set);
    // Without the box under it, the ball falls.
    set->SetBoxes({{{-3, 1, 0}, {1, 2, 1}}});
    // The new list replaces the old one whole, and this scene has no ground, so the ball falls
    // about 4.9 m in this second.
    RunSeconds(1);
    EXPECT_LT(ball->transform()->position().y, 1.0f);
}

TEST_F(PhysicsWorldTest, JointHoldsAHangingBodyAtItsAnchor) {
    GameObject* bob = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        auto* top = GameObject::Create("Top");
        top->transform()->SetPosition({0, 10, 0});
        top->AddComponent<Rigidbody>()->isKinematic = true;
        top->AddComponent<SphereCollider>()->radius = 0.2f;
        bob = GameObject::Create("Bob");
        bob->transform()->SetPosition({1.5f, 10, 0});
        bob->AddComponent<Rigidbody>();
        bob->AddComponent<SphereCollider>()->radius = 0.2f;
        auto* j = bob->AddComponent<CharacterJoint>();
        j->connectedBody = top->GetComponent<Rigidbody>();
        // In the bob's own space: from x 1.5 it lands on (0, 10, 0), the centre of the top body,
        // which makes the rope 1.5 m long.
        j->anchor = {-1.5f, 0, 0};
        // The bob starts level with its anchor and swings through 90 degrees to the bottom and on
        // beyond it, so tighter limits could stop it early.
        j->swing1Limit = j->swing2Limit = 170;
    });
    float lowest = 10, worstStretch = 0;
    // Checked frame by frame because the stretch may be brief and the lowest point is passed at
    // speed; a look at the end alone would miss both.
    for (int i = 0; i < 120; ++i) {
        engine.Tick(kFrame);
        const glm::vec3 p = bob->transform()->position();
        lowest = std::min(lowest, p.y);
        worstStretch = std::max(worstStretch, std::abs(glm::length(p - glm::vec3(0, 10, 0)) - 1.5f));
    }
    EXPECT_LT(worstStretch, 0.1f) << "stays on its rope";
    // The anchor's height less the rope, 10 - 1.5 = 8.5.
    EXPECT_NEAR(lowest, 8.5f, 0.1f) << "swings through the bottom";
}

}  // namespace
