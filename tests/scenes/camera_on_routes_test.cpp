// The follow camera along the driver bot's run of every level, in every
// view at once: beside the player's camera, one probe camera per view
// follows whatever the player's camera follows. After each frame no probe
// may stand in a building or have its near plane reach into one, and each
// (but the driver's eye, which sits inside the vehicle) must show what it
// follows: in the picture and not behind a building.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/render.h"
#include "platform/vehicles/vehicles.h"
#include "scenes/gameplay_scene.h"
#include "scenes/scenes.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace citybus::test {
namespace {

using platform::GameObject;
using platform::vehicles::CameraView;
using platform::vehicles::VehicleCamera;

// Runs the bot through one level per test and judges the probe cameras by geometry alone, for a
// picture shape of 16 to 9. The autoplay callback passes control to the probe set, which builds
// its probes when a new player camera appears and from then on tests them against boxes taken from
// the building colliders. Failures are counted by kind and judged when the run has ended, so one
// bad frame does not cut the run short. Probes must have been built by then, or a run without a
// player camera would pass with nothing tested.
constexpr float kAspect = 16.0f / 9.0f;

struct Box {
    glm::vec3 min, max;
    bool Contains(glm::vec3 p) const {
        return p.x > min.x && p.x < max.x && p.y > min.y && p.y < max.y && p.z > min.z && p.z < max.z;
    }
    // Whether the segment a-b passes through the box (slab test).
    bool Cuts(glm::vec3 a, glm::vec3 b) const {
        // t0 and t1 bound the part of the segment that lies inside the slabs looked at so far, 0
        // being a and 1 being b. With a at x 0, b at x 10 and a box from x 4 to 6, the x axis
        // leaves 0.4 to 0.6; a box from 12 to 14 gives t0 = 1.2 against t1 = 1, so the segment
        // ends before it.
        float t0 = 0, t1 = 1;
        for (int i = 0; i < 3; ++i) {
            const float d = b[i] - a[i];
            // Parallel to this slab, the segment would divide by almost zero; it either lies
            // outside for its whole length or gets no bound from this axis.
            if (std::abs(d) < 1e-6f) {
                if (a[i] <= min[i] || a[i] >= max[i]) return false;
                continue;
            }
            float u = (min[i] - a[i]) / d, v = (max[i] - a[i]) / d;
            if (u > v) std::swap(u, v);
            t0 = std::max(t0, u);
            t1 = std::min(t1, v);
            if (t0 >= t1) return false;
        }
        return true;
    }
};

std::vector<Box> Buildings() {
    std::vector<Box> boxes;
    for (platform::BoxCollider* c : platform::FindObjectsOfType<platform::BoxCollider>()) {
        if (c->gameObject()->name != "Building") continue;
        const glm::vec3 at = c->transform()->TransformPoint(c->center);
        // The size is used as it stands, so the box fits a building that is neither rotated nor
        // scaled.
        boxes.push_back({at - c->size * 0.5f, at + c->size * 0.5f});
    }
    return boxes;
}

// Centre of what `t` shows.
bool VisibleCentre(platform::Transform* t, glm::vec3& centre) {
    // The bounds start inside out: if no renderer counts, lo stays above hi, the result is false
    // and centre is left untouched.
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (platform::MeshRenderer* r : t->gameObject()->GetComponentsInChildren<platform::MeshRenderer>(false)) {
        if (!r->enabled || !r->mesh || (r->sharedMaterial && r->sharedMaterial->transparent)) continue;
        glm::vec3 a, b;
        r->WorldBounds(a, b);
        lo = glm::min(lo, a);
        hi = glm::max(hi, b);
    }
    if (lo.x > hi.x) return false;
    centre = (lo + hi) * 0.5f;
    return true;
}

// Probe cameras, one per view, beside the player's camera; Update after
// every frame.
class CameraProbes {
public:
    void Update() {
        platform::Camera* main = platform::Camera::main();
        auto* player = main ? main->GetComponent<VehicleCamera>() : nullptr;
        // The camera already known is checked; a different one falls through to the rebuild, and
        // its probes are first checked on the next call.
        if (!player || player == main_.Get()) {
            if (player) Check();
            return;
        }
        main_ = player;
        start_ = platform::Time::time();
        buildings_ = Buildings();
        probes_.clear();
        const int views = static_cast<int>(player->views.size());
        // The last index equals the length of the list, so a list of 2 views gets 3 probes.
        for (int i = 0; i <= views; ++i) {
            GameObject* go = GameObject::Create("Probe" + std::to_string(i));
            go->AddComponent<platform::Camera>()->SetEnabled(false);  // never the main camera
            auto* probe = go->AddComponent<VehicleCamera>();
            probe->viewIndex = i;
            probes_.emplace_back(probe);
        }
    }
    bool started() const { return !probes_.empty(); }
    /// Failure counts by kind, and the first few of each kind.
    const std::map<std::string, int>& failures() const { return failures_; }
    std::string Report() const {
        std::string all;
        for (const std::string& line : report_) all += line + "\n";
        return all;
    }

private:
    void Check() {
        const float t = static_cast<float>(platform::Time::time() - start_);
        for (const auto& ref : probes_) {
            VehicleCamera* probe = ref.Get();
            if (!probe) continue;
            // It follows what the player's camera follows from the next frame on.
            platform::Transform* followed = probe->target.Get();
            probe->target = main_->target;
            // The probe stands where its old target put it, so a frame in which the target is new
            // or has just changed is not judged.
            if (!followed || followed != main_->target.Get()) continue;
            const CameraView view = probe->currentView();
            auto* cam = probe->GetComponent<platform::Camera>();
            platform::Transform* ct = probe->transform();
            const glm::vec3 eye = ct->position();
            const float n = cam->nearClipPlane;
            // Half the height and width of the near plane: with n = 0.3 and a 60 degree field of
            // view, h is about 0.173 and w about 0.308.
            const float h = n * std::tan(glm::radians(cam->fieldOfView) * 0.5f), w = h * kAspect;
            const glm::vec3 f = ct->forward() * n, r = ct->right() * w, u = ct->up() * h;
            const glm::vec3 points[] = {eye, eye + f + r + u, eye + f + r - u, eye + f - r + u, eye + f - r - u};
            for (const Box& b : buildings_)
                if (std::any_of(std::begin(points), std::end(points), [&](glm::vec3 p) { return b.Contains(p); })) {
                    Fail(view.name + ": the view is inside a building", t, eye);
                    break;
                }
            // This comes after the building test, so the driver's eye is still held to that one.
            // On foot the driver view is judged like the others.
            if (view.mode == CameraView::Mode::Driver && followed->GetComponent<platform::vehicles::Vehicle>()) continue;
            glm::vec3 centre;
            if (!VisibleCentre(followed, centre)) continue;
            const glm::vec3 seen = cam->WorldToViewportPoint(centre, kAspect);
            if (seen.z <= 0 || seen.x < 0 || seen.x > 1 || seen.y < 0 || seen.y > 1) {
                Fail(view.name + ": the player is out of the picture", t, eye);
                // A player outside the picture is not also reported as hidden by a building.
                continue;
            }
            for (const Box& b : buildings_)
                if (b.Cuts(eye, centre)) {
                    Fail(view.name + ": a building hides the player", t, eye);
                    break;
                }
        }
    }

    void Fail(const std::string& what, float t, glm::vec3 at) {
        // The count goes up before the limit is applied, so it covers all failures while the
        // report keeps three lines of a kind.
        if (++failures_[what] > 3) return;
        std::ostringstream line;
        line << what << " at " << t << " s, camera at (" << at.x << ", " << at.y << ", " << at.z << ")";
        report_.push_back(line.str());
    }

    platform::Ref<VehicleCamera> main_;
    std::vector<platform::Ref<VehicleCamera>> probes_;
    std::vector<Box> buildings_;
    double start_ = 0;
    std::map<std::string, int> failures_;
    std::vector<std::string> report_;
};

class CameraOnRoutes : public EngineTest, public ::testing::WithParamInterface<int> {
protected:
    CameraOnRoutes() {
        platform::PlayerPrefs::Open(dir.Path());
        scenes::RegisterGameplayScene(engine);
    }
    ~CameraOnRoutes() override {
        // Members are destroyed after this body, so the preferences are closed while their folder
        // still exists.
        scenes::EnableAutoplay(engine, false);
        platform::PlayerPrefs::Close();
    }
    void ExpectNoFailures() {
        for (const auto& [what, count] : probes.failures()) ADD_FAILURE() << count << " frames: " << what;
        EXPECT_TRUE(probes.failures().empty()) << probes.Report();
    }

    TempDir dir;
    platform::PhysicsWorld world{engine};
    CameraProbes probes;
};

TEST_P(CameraOnRoutes, NoViewEntersABuildingOrLosesThePlayer) {
    const int level = GetParam();
    std::ostringstream out;
    const int result = scenes::RunAutoplay(engine, level, level, 1.0 / 60, out, [&] {
        probes.Update();
        return true;
    });
    ASSERT_EQ(result, 0) << out.str();
    // Without this, an empty failure map could also mean that no probe was ever made.
    ASSERT_TRUE(probes.started());
    ExpectNoFailures();
}

// The end of the range is left out, so the levels are 0 to 19.
INSTANTIATE_TEST_SUITE_P(Camera, CameraOnRoutes, ::testing::Range(0, 20),
                         [](const auto& test) { return "level_" + std::to_string(test.param); });

}  // namespace
}  // namespace citybus::test
