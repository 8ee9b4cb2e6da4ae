// The follow camera: what stops it (walls and poles, never traffic behind a
// driven vehicle), how it eases back out, and where the chase view puts the
// vehicle and the road in the picture.
#include <algorithm>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "platform/vehicles/vehicles.h"
#include "tests/support/engine_fixture.h"

using namespace platform;
using namespace platform::vehicles;
using citybus::test::EngineTest;

namespace {

// Passed to each projection, so the framing checks work with a fixed picture shape.
constexpr float kAspect = 16.0f / 9.0f;

// Public, so that tables of cases can arrange the scene.
class FollowCamera : public EngineTest {
public:
    PhysicsWorld world{engine};
    // Both pointers are null until Build fills them in.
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
    /// The bounds in the world of `go`'s model.
    static void ModelBounds(GameObject* go, glm::vec3& lo, glm::vec3& hi) {
        lo = glm::vec3(1e9f);
        hi = glm::vec3(-1e9f);
        for (MeshRenderer* r : go->GetComponentsInChildren<MeshRenderer>()) {
            glm::vec3 a, b;
            r->WorldBounds(a, b);
            lo = glm::min(lo, a);
            hi = glm::max(hi, b);
        }
    }
    float Reach() const { return glm::distance(camera->transform()->position(), camera->pivot()); }
    float Wanted() const { return glm::distance(camera->desiredPosition(), camera->pivot()); }
};

// One row of the table: who is followed, what stands behind, and whether that should draw the
// camera in.
struct Obstacle {
    const char* name;
    std::function<GameObject*()> target;
    /// Builds what stands behind the target; returns the z of its face
    /// towards the target (the camera must stay on the target's side).
    std::function<float()> place;
    // When false, the value returned by place is not looked at.
    bool stops;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages.
void PrintTo(const Obstacle& c, std::ostream* os) { *os << c.name; }

class FollowCameraObstacles : public FollowCamera, public ::testing::WithParamInterface<Obstacle> {};

// The place callback runs inside Build, as its extra step, and leaves the face's z in a local
// variable for the check afterwards.
TEST_P(FollowCameraObstacles, EndsInFrontOfWhatStandsBetweenItAndTheTarget) {
    const Obstacle& c = GetParam();
    float face = 0;
    Build(c.target, [&] { face = c.place(); });
    Frames(30);
    const glm::vec3 at = camera->transform()->position();
    if (c.stops) {
        // The camera is on the -Z side, so a greater z means nearer the target: for a wall centred
        // at -13 and 1 thick the face is at -12.5, and a camera at -12 passes while one at -13
        // fails.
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

// Checks both directions of travel: quick inwards, so the view is not left inside a wall, and
// gradual outwards once the wall is destroyed.
TEST_F(FollowCamera, ComesInAtOnceAndEasesBackOutWhenTheWayClears) {
    GameObject* wall = nullptr;
    Build(&FollowCamera::Bus, [&] { wall = Block("Wall", {0, 15, -13}, {30, 30, 1}); });
    Frames(5);
    const float blocked = Reach();
    // Has to hold first, since without a real shortening there would be no way back to measure.
    ASSERT_LT(blocked, Wanted() - 1);
    Object::Destroy(wall);
    Frames(2);
    // Two frames after the wall goes, the camera must be somewhere between the blocked distance
    // and the full one.
    EXPECT_LT(Reach(), Wanted() - 0.5f) << "jumped straight back out";
    EXPECT_GT(Reach(), blocked) << "does not move out at all";
    RunSeconds(4);
    EXPECT_NEAR(Reach(), Wanted(), 0.1f) << "never got back to its view";
}

// Screen heights (0 bottom, 1 top) of a world point through the camera.
float ScreenY(const VehicleCamera& vc, const glm::vec3& p) {
    return vc.GetComponent<Camera>()->WorldToViewportPoint(p, kAspect).y;
}

// The lowest and highest screen heights of the box's corners.
std::pair<float, float> ScreenSpan(const VehicleCamera& vc, const glm::vec3& lo, const glm::vec3& hi) {
    float top = 0, bottom = 1;
    for (int i = 0; i < 8; ++i) {
        const float y = ScreenY(vc, {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
        top = std::max(top, y);
        bottom = std::min(bottom, y);
    }
    return {bottom, top};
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
    glm::vec3 lo, hi;
    ModelBounds(target, lo, hi);
    const glm::vec3 centre = (lo + hi) * 0.5f;
    const float centreY = ScreenY(*camera, centre);
    EXPECT_GT(centreY, 0.1f);
    EXPECT_LT(centreY, 1.0f / 3) << "the vehicle is not in the lower third";
    const auto [bottom, top] = ScreenSpan(*camera, lo, hi);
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

// The corners of the camera's near plane (what the picture starts with) on
// a window of `aspect`.
std::vector<glm::vec3> NearCorners(const VehicleCamera& vc, float aspect) {
    const auto* cam = vc.GetComponent<Camera>();
    const Transform* t = vc.transform();
    const float n = cam->nearClipPlane;
    const float h = n * std::tan(glm::radians(cam->fieldOfView) * 0.5f), w = h * aspect;
    const glm::vec3 c = t->position() + t->forward() * n;
    return {c + t->right() * w + t->up() * h, c + t->right() * w - t->up() * h, c - t->right() * w + t->up() * h,
            c - t->right() * w - t->up() * h};
}

struct WallCase {
    const char* name;
    std::function<GameObject*()> target;
    int view;
    glm::vec3 centre, size;  // the wall, turned by `yaw` degrees
    float yaw = 0;
    /// A post in the camera's way as well (when not at the origin).
    glm::vec3 post{0};
};
void PrintTo(const WallCase& c, std::ostream* os) { *os << c.name; }

class NearPlane : public FollowCamera, public ::testing::WithParamInterface<WallCase> {};

// A camera stopped just short of a wall, or one passing a wall just to its
// side (the street corner it swings round), would still show the inside of
// the building if its near plane reached into it.
TEST_P(NearPlane, NeverReachesIntoAWall) {
    const WallCase& c = GetParam();
    GameObject* wall = nullptr;
    Build(c.target, [&] {
        wall = Block("Wall", c.centre, c.size);
        wall->transform()->SetEulerAngles({0, c.yaw, 0});
        if (c.post != glm::vec3(0)) Block("Post", c.post, {0.4f, 4, 0.4f});
    });
    camera->viewIndex = c.view;
    Frames(30);
    const glm::vec3 half = c.size * 0.5f;
    for (float aspect : {kAspect, 21.0f / 9.0f})
        for (const glm::vec3& p : NearCorners(*camera, aspect)) {
            const glm::vec3 l = wall->transform()->InverseTransformPoint(p);
            EXPECT_FALSE(std::abs(l.x) < half.x && std::abs(l.y) < half.y && std::abs(l.z) < half.z)
                << "at " << aspect << ": (" << p.x << ", " << p.y << ", " << p.z << ") is inside the wall";
        }
}

INSTANTIATE_TEST_SUITE_P(
    Camera, NearPlane,
    ::testing::Values(
        // The chase camera stands on the bus's middle line, 20 m behind it:
        // a wall face 0.38 m beside that line lets the sweep pass.
        WallCase{"ChaseAlongsideAWall", &FollowCamera::Bus, 0, {0.78f, 15, -17.5f}, {0.8f, 30, 15}},
        // Over the right shoulder, 0.6 m right of the walker.
        WallCase{"OverTheShoulderAlongsideAWall", &FollowCamera::Walker, 0, {1.37f, 5, -3}, {0.8f, 10, 4}},
        WallCase{"OverTheShoulderStoppedByASlantingWall", &FollowCamera::Walker, 0, {0.75f, 5, -3}, {0.5f, 10, 8}, -10},
        // Brushing a wall on the left with a tree trunk close behind: the
        // camera has nowhere to go but the walker's head.
        WallCase{"OverTheShoulderPressedToTheWalker", &FollowCamera::Walker, 0, {-0.65f, 5, 0}, {0.6f, 10, 10}, 0, {0.3f, 2, -0.8f}},
        // The nose pushed into a wall up to just in front of the driver's eye
        // (a crash; held there): the eye must not look into it.
        WallCase{"DriverEyeNosePushedIntoAWall",
                 [] {
                     GameObject* bus = FollowCamera::Bus();
                     bus->GetComponent<Rigidbody>()->isKinematic = true;
                     return bus;
                 },
                 2, {0, 5, 5.72f}, {30, 10, 1}}),
    [](const auto& test) { return std::string(test.param.name); });

// The top of the picture belongs to the banner ad (90 of 720 units).
constexpr float kUnderBanner = 1 - 90.0f / 720;

TEST_P(ChaseFraming, OverheadViewShowsTheRoadAheadBelowTheBanner) {
    Build(GetParam().target);
    camera->viewIndex = static_cast<int>(camera->views.size());
    ASSERT_EQ(camera->currentView().mode, CameraView::Mode::Overhead);
    Frames(10);
    glm::vec3 lo, hi;
    ModelBounds(target, lo, hi);
    const float centreY = ScreenY(*camera, (lo + hi) * 0.5f);
    EXPECT_GT(centreY, 0.1f);
    EXPECT_LT(centreY, 0.45f) << "the vehicle is not below the middle, the way ahead is short";
    const float top = ScreenSpan(*camera, lo, hi).second;
    for (float ahead : {10.0f, 25.0f}) {
        const float y = ScreenY(*camera, {0, 0, hi.z + ahead});
        EXPECT_GT(y, top) << ahead << " m ahead is hidden behind the vehicle";
        EXPECT_LT(y, kUnderBanner) << ahead << " m ahead is under the banner";
    }
}

// Share of the picture (at `aspect`) that shows `what`: rays through a grid
// of points of the picture, and the first thing each one meets.
float ShareOfPicture(const VehicleCamera& vc, const GameObject& what, float aspect) {
    const auto* cam = vc.GetComponent<Camera>();
    const Transform* t = vc.transform();
    const float h = std::tan(glm::radians(cam->fieldOfView) * 0.5f), w = h * aspect;
    int seen = 0, all = 0;
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 18; ++j, ++all) {
            const float x = (static_cast<float>(i) + 0.5f) / 32 * 2 - 1, y = (static_cast<float>(j) + 0.5f) / 18 * 2 - 1;
            const glm::vec3 dir = t->forward() + t->right() * (x * w) + t->up() * (y * h);
            RaycastHit hit;
            if (Physics::Raycast(t->position(), dir, 200, hit, kAllLayers, QueryTriggerInteraction::Ignore) &&
                hit.transform()->IsChildOf(what.transform()))
                ++seen;
        }
    return static_cast<float>(seen) / static_cast<float>(all);
}

struct Beside {
    const char* name;
    VehicleKind kind;
    float side;  // +1: the vehicle's flank 1 m to the walker's right; -1: left
};
void PrintTo(const Beside& c, std::ostream* os) { *os << c.name; }

class OnFootBeside : public FollowCamera, public ::testing::WithParamInterface<Beside> {};

// Walking along a parked bus, the view over the shoulder keeps to the open
// side: the bus stays at the edge of the picture and the walker in it.
TEST_P(OnFootBeside, AParkedVehicleKeepsToTheEdgeOfThePicture) {
    const Beside& c = GetParam();
    GameObject* parked = nullptr;
    Build(&FollowCamera::Walker, [&] {
        parked = Instantiate(PlayerVehiclePrefab(c.kind, Color::White()), {0, 0.3f, 0}, glm::quat(1, 0, 0, 0));
        glm::vec3 lo, hi;
        ModelBounds(parked, lo, hi);
        const float half = (hi.x - lo.x) * 0.5f;
        parked->transform()->SetPosition({c.side * (1 + half), 0.3f, 0});
    });
    Frames(60);
    const float share = ShareOfPicture(*camera, *parked, kAspect);
    EXPECT_LT(share, 0.25f) << "the " << c.name << " fills " << share * 100 << "% of the picture";
    EXPECT_GT(ShareOfPicture(*camera, *target, kAspect), 0.02f) << "the walker is out of sight";
    const glm::vec3 walker = camera->GetComponent<Camera>()->WorldToViewportPoint(target->transform()->position() + glm::vec3(0, 1, 0), kAspect);
    EXPECT_NEAR(walker.x, 0.5f, 0.25f) << "the walker is at the edge of the picture";
}

INSTANTIATE_TEST_SUITE_P(Camera, OnFootBeside,
                         ::testing::Values(Beside{"BusOnTheRight", VehicleKind::Bus, 1},
                                           Beside{"BusOnTheLeft", VehicleKind::Bus, -1},
                                           Beside{"CarOnTheRight", VehicleKind::Car, 1}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(FollowCamera, DriverViewLooksOutOfTheWindscreenOverTheDashboard) {
    Build(&FollowCamera::Bus);
    // The index is picked after the scene is built, and the next line makes sure it really is the
    // driver's view, so a reordered list of views fails there and not in the position checks.
    camera->viewIndex = 2;
    ASSERT_EQ(camera->currentView().mode, CameraView::Mode::Driver);
    Frames(2);
    const glm::vec3 eye = camera->transform()->position();
    glm::vec3 lo, hi;
    target->transform()->Find("Body")->gameObject()->GetComponent<MeshRenderer>()->WorldBounds(lo, hi);
    EXPECT_GT(eye.z, hi.z - 1.0f) << "not at the windscreen";
    // With the bus facing +Z its left is -X, hence an x below the middle of the body.
    EXPECT_LT(eye.x, (lo.x + hi.x) * 0.5f) << "not on the driver's (left) side";
    const glm::vec3 road = camera->GetComponent<Camera>()->WorldToViewportPoint({0, 0, hi.z + 15}, kAspect);
    // Checks that the point is in front of the camera, because a point behind it can also project
    // to a plausible height.
    EXPECT_GT(road.z, 0);
    EXPECT_GT(road.y, 0.05f) << "the road ahead is under the dashboard";
    EXPECT_LT(road.y, 0.5f);
}

}  // namespace
