// The follow camera: what stops it (walls and poles, never traffic behind a
// driven vehicle), how it eases back out, and where the chase view puts the
// vehicle and the road in the picture.
#include <functional>

#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "platform/vehicles/vehicles.h"
#include "tests/support/engine_fixture.h"

using namespace platform;
using namespace platform::vehicles;
using citybus::test::EngineTest;

namespace {

constexpr float kAspect = 16.0f / 9.0f;

// Public, so that tables of cases can arrange the scene.
class FollowCamera : public EngineTest {
public:
    PhysicsWorld world{engine};
    VehicleCamera* camera = nullptr;
    GameObject* target = nullptr;

    static GameObject* Block(const std::string& name, glm::vec3 centre, glm::vec3 size) {
        auto* go = GameObject::Create(name);
        go->transform()->SetPosition(centre);
        go->AddComponent<BoxCollider>()->size = size;
        return go;
    }
    // `make` builds the target facing +Z at the origin, `extra` the obstacles.
    void Build(const std::function<GameObject*()>& make, const std::function<void()>& extra = {}) {
        engine.BuildScene("Camera", [&](Scene&) {
            Block("Ground", {0, -0.5f, 0}, {400, 1, 400});
            target = make();
            if (extra) extra();
            auto* go = GameObject::Create("Main Camera");
            go->tag = "MainCamera";
            go->AddComponent<Camera>();
            camera = go->AddComponent<VehicleCamera>();
            camera->target = target->transform();
        });
        Frames(2);
    }
    static GameObject* Bus() {
        return Instantiate(PlayerVehiclePrefab(VehicleKind::Bus, Color::White()), {0, 0.3f, 0}, glm::quat(1, 0, 0, 0));
    }
    static GameObject* Car() {
        return Instantiate(PlayerVehiclePrefab(VehicleKind::Car, Color::White()), {0, 0.3f, 0}, glm::quat(1, 0, 0, 0));
    }
    static GameObject* Walker() {
        return Instantiate(PlayerCharacterPrefab(), {0, 0.05f, 0}, glm::quat(1, 0, 0, 0));
    }
    float Reach() const { return glm::distance(camera->transform()->position(), camera->pivot()); }
    float Wanted() const { return glm::distance(camera->desiredPosition(), camera->pivot()); }
};

struct Obstacle {
    const char* name;
    std::function<GameObject*()> target;
    /// Builds what stands behind the target; returns the z of its face
    /// towards the target (the camera must stay on the target's side).
    std::function<float()> place;
    bool stops;
};
void PrintTo(const Obstacle& c, std::ostream* os) { *os << c.name; }

class FollowCameraObstacles : public FollowCamera, public ::testing::WithParamInterface<Obstacle> {};

TEST_P(FollowCameraObstacles, EndsInFrontOfWhatStandsBetweenItAndTheTarget) {
    const Obstacle& c = GetParam();
    float face = 0;
    Build(c.target, [&] { face = c.place(); });
    Frames(30);
    const glm::vec3 at = camera->transform()->position();
    if (c.stops) {
        EXPECT_GT(at.z, face) << "the camera is in or behind the obstacle";
        EXPECT_LT(Reach(), Wanted() - 1) << "the camera did not come in";
    } else {
        EXPECT_NEAR(Reach(), Wanted(), 0.05f) << "the camera came in for something it should ignore";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Camera, FollowCameraObstacles,
    ::testing::Values(
        Obstacle{"WallBehindTheBus", &FollowCamera::Bus,
                 [] { return FollowCamera::Block("Wall", {0, 15, -13}, {30, 30, 1})->transform()->position().z + 0.5f; },
                 true},
        Obstacle{"LampPostBehindTheBus", &FollowCamera::Bus,
                 [] { return FollowCamera::Block("Post", {0, 6, -12}, {0.3f, 12, 0.3f})->transform()->position().z + 0.15f; },
                 true},
        Obstacle{"WallBehindTheCar", &FollowCamera::Car,
                 [] { return FollowCamera::Block("Wall", {0, 15, -6}, {30, 30, 1})->transform()->position().z + 0.5f; },
                 true},
        Obstacle{"WallBehindTheWalker", &FollowCamera::Walker,
                 [] { return FollowCamera::Block("Wall", {0, 15, -2.2f}, {30, 30, 1})->transform()->position().z + 0.5f; },
                 true},
        Obstacle{"ParkedBusBehindTheWalker", &FollowCamera::Walker,
                 [] {
                     Instantiate(PlayerVehiclePrefab(VehicleKind::Bus, Color::White()), {0, 0.3f, -2.6f},
                                 EulerToQuat({0, 90, 0}));
                     return -2.6f + 1.25f;
                 },
                 true},
        // Something moving (traffic, a thrown crate) behind a driven vehicle
        // would shove the camera about: only what stands still stops it.
        Obstacle{"MovingBodyBehindTheBusIsLeftAlone", &FollowCamera::Bus,
                 [] {
                     GameObject* go = FollowCamera::Block("Crate", {0, 7.5f, -12}, {3, 15, 3});
                     go->AddComponent<Rigidbody>()->mass = 500;
                     return -12.0f;
                 },
                 false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(FollowCamera, ComesInAtOnceAndEasesBackOutWhenTheWayClears) {
    GameObject* wall = nullptr;
    Build(&FollowCamera::Bus, [&] { wall = Block("Wall", {0, 15, -13}, {30, 30, 1}); });
    Frames(5);
    const float blocked = Reach();
    ASSERT_LT(blocked, Wanted() - 1);
    Object::Destroy(wall);
    Frames(2);
    EXPECT_LT(Reach(), Wanted() - 0.5f) << "jumped straight back out";
    EXPECT_GT(Reach(), blocked) << "does not move out at all";
    RunSeconds(4);
    EXPECT_NEAR(Reach(), Wanted(), 0.1f) << "never got back to its view";
}

// Screen heights (0 bottom, 1 top) of a world point through the camera.
float ScreenY(const VehicleCamera& vc, const glm::vec3& p) {
    return vc.GetComponent<Camera>()->WorldToViewportPoint(p, kAspect).y;
}

struct Framing {
    const char* name;
    std::function<GameObject*()> target;
};
void PrintTo(const Framing& c, std::ostream* os) { *os << c.name; }

class ChaseFraming : public FollowCamera, public ::testing::WithParamInterface<Framing> {};

TEST_P(ChaseFraming, VehicleSitsInTheLowerThirdUnderTheRoadAhead) {
    Build(GetParam().target);
    Frames(10);
    // The model's bounds in the world: the vehicle stands at the origin facing +Z.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (MeshRenderer* r : target->GetComponentsInChildren<MeshRenderer>()) {
        glm::vec3 a, b;
        r->WorldBounds(a, b);
        lo = glm::min(lo, a);
        hi = glm::max(hi, b);
    }
    const glm::vec3 centre = (lo + hi) * 0.5f;
    const float centreY = ScreenY(*camera, centre);
    EXPECT_GT(centreY, 0.1f);
    EXPECT_LT(centreY, 1.0f / 3) << "the vehicle is not in the lower third";
    float top = 0, bottom = 1;
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        top = std::max(top, ScreenY(*camera, corner));
        bottom = std::min(bottom, ScreenY(*camera, corner));
    }
    EXPECT_GT(bottom, 0.0f) << "the vehicle is cut off at the bottom edge";
    EXPECT_LT(top, 0.5f) << "the vehicle reaches into the upper half";
    // The road 10 to 40 m ahead of the front shows above the vehicle.
    for (float ahead : {10.0f, 40.0f}) {
        const float y = ScreenY(*camera, {0, 0, hi.z + ahead});
        EXPECT_GT(y, top) << ahead << " m ahead is hidden behind the vehicle";
        EXPECT_LT(y, 0.95f) << ahead << " m ahead is off the picture";
    }
}

INSTANTIATE_TEST_SUITE_P(Camera, ChaseFraming,
                         ::testing::Values(Framing{"Bus", &FollowCamera::Bus}, Framing{"Car", &FollowCamera::Car}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(FollowCamera, DriverViewLooksOutOfTheWindscreenOverTheDashboard) {
    Build(&FollowCamera::Bus);
    camera->viewIndex = 2;
    ASSERT_EQ(camera->currentView().mode, CameraView::Mode::Driver);
    Frames(2);
    const glm::vec3 eye = camera->transform()->position();
    glm::vec3 lo, hi;
    target->transform()->Find("Body")->gameObject()->GetComponent<MeshRenderer>()->WorldBounds(lo, hi);
    EXPECT_GT(eye.z, hi.z - 1.0f) << "not at the windscreen";
    EXPECT_LT(eye.x, (lo.x + hi.x) * 0.5f) << "not on the driver's (left) side";
    const glm::vec3 road = camera->GetComponent<Camera>()->WorldToViewportPoint({0, 0, hi.z + 15}, kAspect);
    EXPECT_GT(road.z, 0);
    EXPECT_GT(road.y, 0.05f) << "the road ahead is under the dashboard";
    EXPECT_LT(road.y, 0.5f);
}

}  // namespace
