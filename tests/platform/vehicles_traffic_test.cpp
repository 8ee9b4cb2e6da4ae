/*
 * Exercises simulated cars, a pedestrian, the traffic manager, the vehicle camera and the city
 * generator inside a real engine with physics. Each test builds its objects in a scene callback
 * and keeps raw pointers to them. The driving, knock-down and manager tests then step frames and
 * check positions, speeds and counts against tolerances; the camera and city tests read results
 * straight after the build. Cars follow a shared RoadNetwork, so a signal changed on it by a test
 * reaches a driver that is already running.
 */
#include <set>

#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "platform/vehicles/vehicles.h"
#include "tests/support/engine_fixture.h"

using namespace platform;
using namespace platform::vehicles;
using citybus::test::EngineTest;

namespace {

class Traffic : public EngineTest {
protected:
    // The engine comes from the base class, so it exists before this world is built and outlives
    // it.
    PhysicsWorld world{engine};

    // The box is 1 m thick and centred at y = -0.5, which puts its top at y = 0, the height of the
    // lane nodes. The default size reaches 300 m from the origin each way.
    static GameObject* Ground(float size = 600) {
        auto* g = GameObject::Create("Ground");
        g->transform()->SetPosition({0, -0.5f, 0});
        g->AddComponent<BoxCollider>()->size = {size, 1, size};
        return g;
    }
    // One straight lane along +Z at x = 0, a node every 10 m.
    static std::shared_ptr<RoadNetwork> StraightLane(int stopLineNode = -1) {
        // The network has one signal group, green at first. With the default of -1 no node
        // matches, so no stop line is tied to the signal. The last node, at z = 590, has no
        // successor.
        auto net = std::make_shared<RoadNetwork>();
        net->signals = {SignalColor::Green};
        for (int i = 0; i < 60; ++i) {
            LaneNode n;
            n.position = {0, 0, static_cast<float>(i) * 10.0f};
            n.speedLimit = 20;
            if (i + 1 < 60) n.next = {i + 1};
            if (i == stopLineNode) n.signalGroup = 0;
            net->lanes.push_back(n);
        }
        return net;
    }
    // Places a car on the lane and aims it at the first node strictly ahead: z = 40 gives node 5
    // at z = 50, and z = 5 gives node 1 at z = 10. Aiming at the node underneath would give it a
    // target it has already reached.
    static TrafficDriver* AiCar(const std::shared_ptr<RoadNetwork>& net, float z, float cruise) {
        GameObject* go = Instantiate(AiVehiclePrefab(VehicleKind::Car, Color::White()), {0, 0.3f, z}, glm::quat(1, 0, 0, 0));
        auto* d = go->GetComponent<TrafficDriver>();
        d->network = net;
        d->node = static_cast<int>(z / 10) + 1;
        d->cruiseSpeed = cruise;
        return d;
    }
};

TEST_F(Traffic, FollowerKeepsItsDistanceFromASlowerLeaderAndStopsBehindIt) {
    auto net = StraightLane();
    TrafficDriver* leader = nullptr;
    TrafficDriver* follower = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        // The lane runs to z = 590, beyond the 300 m that the default ground covers; 1400 reaches
        // z = 700.
        Ground(1400);
        // The bumper gap starts at 40 - 5 - 4.2 = 30.8 m, and the follower's cruise speed is 9 m/s
        // higher, so it has to catch up and brake within the first phase.
        leader = AiCar(net, 40, 5);
        follower = AiCar(net, 5, 14);
    });
    // Starts huge so that the first sample replaces it. It is not reset between the two phases, so
    // the last check covers the whole run.
    float closest = 1e9f;
    auto gap = [&] {
        return leader->transform()->position().z - follower->transform()->position().z - 4.2f;  // bumper to bumper
    };
    // Ticks singly, because the gap has to be sampled after each step; a brief dip would not show
    // in the final positions.
    for (int i = 0; i < 60 * 15; ++i) {
        engine.Tick(kFrame);
        closest = std::min(closest, gap());
    }
    const float vLeader = leader->GetComponent<Vehicle>()->forwardSpeed();
    const float vFollower = follower->GetComponent<Vehicle>()->forwardSpeed();
    EXPECT_NEAR(vLeader, 5, 1);
    EXPECT_NEAR(vFollower, vLeader, 1) << "settles behind at the leader's speed";
    // The bound leaves 1.5 m of tolerance below minGap for braking; the next check stops a
    // follower that merely hangs far back from passing.
    EXPECT_GT(closest, follower->minGap - 1.5f) << "never closer than its minimum gap";
    EXPECT_LT(gap(), 20) << "but it does close up";

    // The leader stops dead: the follower stops behind it.
    leader->SetEnabled(false);
    leader->GetComponent<Vehicle>()->parked = true;
    for (int i = 0; i < 60 * 8; ++i) {
        engine.Tick(kFrame);
        closest = std::min(closest, gap());
    }
    EXPECT_NEAR(follower->GetComponent<Vehicle>()->forwardSpeed(), 0, 0.3f);
    EXPECT_GT(closest, 1.5f) << "no collision";
}

TEST_F(Traffic, WaitsAtARedStopLineAndGoesOnGreen) {
    auto net = StraightLane(5);  // stop line at z = 50
    // Red is set before the scene exists, so the driver meets it from its first frame.
    net->SetSignal(0, SignalColor::Red);
    TrafficDriver* car = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        Ground();
        car = AiCar(net, 5, 12);
    });
    RunSeconds(10);
    // The transform is at the middle of the car, and 2.1 m is half of the 4.2 m length used in the
    // follower test. The two limits below therefore put the centre between z = 41.9 and z = 47.9.
    const float nose = car->transform()->position().z + 2.1f;
    EXPECT_LT(nose, 50.0f) << "stops before the line";
    EXPECT_GT(nose, 44.0f);
    EXPECT_NEAR(car->GetComponent<Vehicle>()->forwardSpeed(), 0, 0.2f);
    net->SetSignal(0, SignalColor::Green);
    RunSeconds(4);
    // From a centre of at most 47.9 the car must cover over 12 m in the 4 s, so creeping over the
    // line is not enough.
    EXPECT_GT(car->transform()->position().z, 60);
}

TEST_F(Traffic, KnockedDownPedestrianBecomesARagdollAndIsRemovedAfterTenSeconds) {
    GameObject* ped = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        Ground();
        ped = Instantiate(PedestrianPrefab(3), {0, 0.02f, 0}, glm::quat(1, 0, 0, 0));
        // With the AI off the pedestrian has no reason to leave the origin, so the head's later z
        // measures the throw alone.
        ped->GetComponent<PedestrianAI>()->SetEnabled(false);
    });
    RunSeconds(0.5);
    // The reference turns false once the object is destroyed. The raw pointers below may be used
    // only while it is true.
    Ref<GameObject> ref(ped);
    auto* pedestrian = ped->GetComponent<Pedestrian>();
    EXPECT_EQ(pedestrian->kind, 3);
    // The head is reached by child position, so the name check guards against a changed hierarchy
    // in the prefab.
    auto* head = ped->transform()->GetChild(0)->GetChild(2)->gameObject();
    EXPECT_EQ(head->name, "Head");
    // The push comes while this body is still unsimulated, so it has to be kept until the ragdoll
    // starts; the check on the head's z proves that it was.
    EXPECT_FALSE(head->GetComponent<Rigidbody>()->isSimulated()) << "limbs are still while it walks";
    // A throw pushes the head before the knock-down, as the game does.
    head->GetComponent<Rigidbody>()->AddForce({0, 0, 20}, ForceMode::VelocityChange);
    pedestrian->KnockDown();
    pedestrian->KnockDown();  // a second call changes nothing
    // This group must hold as soon as KnockDown returns. The removed components and the simulated
    // limbs are checked only after a frame.
    EXPECT_TRUE(ped->GetComponent<Rigidbody>()->isKinematic);
    EXPECT_TRUE(ped->GetComponent<Collider>()->isTrigger);
    EXPECT_FALSE(ped->GetComponent<WalkingCharacter>()->IsEnabled());
    EXPECT_FALSE(ped->GetComponent<Animator>()->IsEnabled());
    EXPECT_TRUE(ped->GetComponent<Ragdoll>()->active());
    EXPECT_TRUE(ped->GetComponent<AudioSource>()->isPlaying()) << "a death clip";
    Frames(1);
    EXPECT_EQ(ped->GetComponent<PedestrianAI>(), nullptr);
    EXPECT_EQ(ped->GetComponent<NavAgent>(), nullptr);
    EXPECT_TRUE(head->GetComponent<Rigidbody>()->isSimulated());

    RunSeconds(5);
    ASSERT_TRUE(ref);
    EXPECT_GT(head->transform()->position().z, 1.0f) << "thrown along the push";
    for (auto& part : ped->GetComponent<Ragdoll>()->parts) {
        EXPECT_LT(part->transform()->position().y, 0.8f) << part->gameObject()->name << " lies on the ground";
        EXPECT_GT(part->transform()->position().y, -0.2f) << part->gameObject()->name << " not through it";
    }
    const glm::vec3 hips = ped->GetComponent<Ragdoll>()->parts[0]->transform()->position();
    EXPECT_LT(glm::length(head->transform()->position() - hips), 1.2f) << "the joints hold the body together";
    RunSeconds(4.8);  // 9.8 s since the knock-down
    EXPECT_TRUE(ref) << "still there just before 10 s";
    // Brings the total to about 10.1 s, so the removal is pinned between 9.8 s and 10.1 s.
    RunSeconds(0.3);
    EXPECT_FALSE(ref) << "removed 10 s after the knock-down";
}

TEST_F(Traffic, ManagerTopsUpItsCountsOutOfTheCamerasSight) {
    City city;
    TrafficManager* manager = nullptr;
    Camera* cam = nullptr;
    GameObject* player = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        CityDesc desc;
        desc.roadsAlongX = desc.roadsAlongZ = 5;
        city = BuildCity(desc);
        player = GameObject::Create("Player");
        auto* camGo = GameObject::Create("Camera");
        camGo->tag = "MainCamera";
        camGo->transform()->SetPosition({0, 2, -5});
        cam = camGo->AddComponent<Camera>();
        auto* vc = camGo->AddComponent<VehicleCamera>();
        vc->target = player->transform();
        auto* m = GameObject::Create("Traffic");
        manager = m->AddComponent<TrafficManager>();
        manager->player = player->transform();
        manager->vehicleCamera = vc;
        manager->network = city.network;
        TrafficPrefabs prefabs = DefaultTrafficPrefabs();
        manager->vehiclePrefabs = prefabs.vehicles;
        manager->pedestrianPrefabs = prefabs.pedestrians;
        manager->maxVehicles = 8;
        manager->maxPedestrians = 12;
    });
    // Records each spawn at the moment it is announced, since a car or walker may move into view
    // later without breaking the rule. The player's position is a fixed copy, which holds because
    // this test never moves the player.
    struct Watch {
        Camera* cam;
        glm::vec3 player;
        int seen = 0, near = 0, count = 0;
        void On(GameObject* go) {
            ++count;
            const glm::vec3 p = go->transform()->position();
            // Tests a box 2 m wide, from 1 m below the object's origin to 2 m above it, so a body
            // whose origin is just off screen still counts as seen.
            if (cam->BoxInView(p - glm::vec3(1), p + glm::vec3(1, 2, 1), 16.0f / 9.0f)) ++seen;
            if (glm::length(glm::vec3(p.x, 0, p.z) - player) < 20) ++near;
        }
    } watch{cam, glm::vec3(0)};
    // Subscribed before the first frame is run, and by address, so the watch must stay in place
    // while frames run.
    manager->spawned.Subscribe<&Watch::On>(&watch);
    RunSeconds(5);
    EXPECT_EQ(manager->liveVehicles, 8);
    EXPECT_EQ(manager->livePedestrians, 12);
    EXPECT_EQ(static_cast<int>(manager->spawnedVehicles().size()), 8);
    EXPECT_EQ(watch.seen, 0) << "nothing appears in view";
    EXPECT_EQ(watch.near, 0);

    // The game's cleanup removes one of each and says so: the manager replaces them.
    Object::Destroy(manager->spawnedVehicles()[0]);
    Object::Destroy(manager->spawnedPedestrians()[0]);
    manager->liveVehicles -= 1;
    manager->livePedestrians -= 1;
    RunSeconds(2);
    EXPECT_EQ(manager->liveVehicles, 8);
    EXPECT_EQ(manager->livePedestrians, 12);
    // 8 vehicles and 12 pedestrians at first, plus one replacement of each, make 22.
    EXPECT_EQ(watch.count, 22);
    EXPECT_EQ(watch.seen, 0);

    // Someone knocked down or taken off the street counts off once and is
    // replaced, without the game saying so.
    const std::vector<GameObject*> people = manager->spawnedPedestrians();
    // The list is a copy, so the second entry still names the same person if the manager drops the
    // first from its own list.
    ASSERT_GE(people.size(), 2u);
    people[0]->GetComponent<Pedestrian>()->KnockDown();
    people[1]->SetActive(false);
    Frames(1);
    // 12 - 2 = 10 is seen after a single frame, before the manager has topped up again.
    EXPECT_EQ(manager->livePedestrians, 10);
    RunSeconds(2);
    EXPECT_EQ(manager->livePedestrians, 12);
    EXPECT_EQ(watch.count, 24);
    // Runs past the 10 s removal of the ragdoll. Counting that person off a second time would lead
    // to another spawn and a count of 25.
    RunSeconds(11);  // the ragdoll removes itself: nothing more counts off
    EXPECT_EQ(manager->livePedestrians, 12);
    EXPECT_EQ(watch.count, 24);
}

TEST_F(Traffic, VehicleCameraViewIndexCyclesThroughEveryViewAndTheOverhead) {
    VehicleCamera* vc = nullptr;
    GameObject* target = nullptr;
    engine.BuildScene("S", [&](Scene&) {
        target = GameObject::Create("Target");
        auto* go = GameObject::Create("Cam");
        go->AddComponent<Camera>();
        vc = go->AddComponent<VehicleCamera>();
        vc->target = target->transform();
    });
    ASSERT_EQ(vc->views.size(), 3u);
    std::vector<int> seen;
    std::set<std::string> names;
    // Five steps over four views show the wrap back to 0. The repeated first name adds nothing to
    // the set, which leaves four.
    for (int i = 0; i < 5; ++i) {
        seen.push_back(vc->viewIndex);
        names.insert(vc->currentView().name);
        // Puts the camera in place at once; no frame runs here that could move it there gradually.
        vc->Snap();
        // In the open nothing stops the camera short of where its view wants it.
        EXPECT_NEAR(glm::length(vc->transform()->position() - vc->desiredPosition()), 0, 1e-3f)
            << vc->currentView().name;
        vc->NextView();
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(names.size(), 4u) << "index 3 (one past the list) is a view of its own";
}

TEST_F(Traffic, CityIsDeterministicWithLanesOnTheRightAndSharedLampMaterials) {
    std::vector<glm::vec3> first, second;
    City a, b;
    engine.BuildScene("S", [&](Scene&) {
        CityDesc desc;
        desc.seed = 42;
        a = BuildCity(desc);
        b = BuildCity(desc);
    });
    // Reduces each building to position plus size, in hierarchy order. The vectors are compared
    // exactly, so both the order and the floats must repeat for the same seed.
    auto buildings = [](const City& c) {
        std::vector<glm::vec3> out;
        for (auto* col : c.root->GetComponentsInChildren<BoxCollider>())
            if (col->gameObject()->name == "Building") out.push_back(col->transform()->position() + col->size);
        return out;
    };
    EXPECT_EQ(buildings(a), buildings(b));
    EXPECT_GT(buildings(a).size(), 50u);

    const RoadNetwork& net = *a.network;
    int spawnable = 0;
    for (const LaneNode& n : net.lanes) {
        ASSERT_FALSE(n.next.empty()) << "every lane leads somewhere";
        spawnable += n.spawnable ? 1 : 0;
        if (!n.spawnable) continue;
        // Mid-block nodes: the road centre line is to the left of the lane.
        const glm::vec3 right(n.direction.z, 0, -n.direction.x);
        const float along = std::abs(n.direction.x) > 0.5f ? n.position.z : n.position.x;
        const float line = std::round(along / 60.0f) * 60.0f;
        const float side = std::abs(n.direction.x) > 0.5f ? (n.position.z - line) * right.z : (n.position.x - line) * right.x;
        EXPECT_GT(side, 0) << "keeps right";
    }
    // Five roads on each axis have four segments each between junctions: 4 * 5 * 2 = 40 segments,
    // and 160 spawnable nodes.
    EXPECT_EQ(spawnable, 4 * 5 * 2 * 2 * 2) << "each of 40 segments, both ways, two lanes";
    EXPECT_FALSE(net.walkways.empty());

    int redLamps = 0;
    for (auto* r : a.root->GetComponentsInChildren<MeshRenderer>()) {
        if (r->gameObject()->name != "Red") continue;
        ++redLamps;
        // Lamps share one material per signal group, so a single colour change shows on all lamps
        // of the group.
        EXPECT_TRUE(r->sharedMaterial == a.lamps[0].red || r->sharedMaterial == a.lamps[1].red);
    }
    EXPECT_EQ(redLamps, 25 * 4);
    // One call has to update both the lamp materials and the network that drivers read, or the
    // lights shown would disagree with the traffic.
    a.signals->SetState(0, SignalColor::Green);
    EXPECT_EQ(a.lamps[0].red->emissionColor, Color::Black());
    EXPECT_NE(a.lamps[0].green->emissionColor, Color::Black());
    EXPECT_EQ(net.signal(0), SignalColor::Green);
}

}  // namespace
