/*
 * Places the camera once per LateUpdate, or immediately through Snap, with Place doing the work
 * for both. Place re-measures the target when it changes or the last measurement is over a second
 * old, turns a smoothed yaw towards its heading, and builds a pivot on the target and a wanted
 * position from the current view. A sphere sweep between the two limits how far out the camera
 * goes, and the pitch is then solved from the final position. The yaw and the sweep distance
 * persist between frames; a negative distance means there is nothing to ease from, so the next
 * placement is immediate.
 */
#include "platform/vehicles/vehicle_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/vehicles/vehicle.h"

namespace platform::vehicles {
namespace {

constexpr float kPi = 3.14159265f;
// Seconds between measurements of the target's model (a model swapped for
// another, a door opened).
constexpr float kRemeasure = 1.0f;

// Keeps turns on the short way round: from yaw 3.0 to -3.0 the raw difference is -6.0, which wraps
// to about 0.28, so the camera crosses the seam instead of swinging back through zero.
float WrapAngle(float a) {
    while (a > kPi) a -= 2 * kPi;
    while (a < -kPi) a += 2 * kPi;
    return a;
}

// The first active object named `name` at or under `t`.
Transform* FindActive(Transform* t, const std::string& name) {
    // Depth first from the children of `t`. An inactive child is skipped together with everything
    // beneath it.
    for (Transform* c : t->children()) {
        if (!c->gameObject()->activeSelf()) continue;
        if (c->gameObject()->name == name) return c;
        if (Transform* found = FindActive(c, name)) return found;
    }
    return nullptr;
}

}  // namespace

std::vector<CameraView> VehicleCamera::DefaultViews() {
    CameraView chase;
    chase.name = "Chase";
    CameraView high;
    high.name = "Far";
    high.distance = 8;
    high.distancePerLength = 1.5f;
    high.height = 6;
    high.heightPerLength = 1.0f;
    high.screenHeight = 0.24f;
    high.footDistance = 6.5f;
    high.footHeight = 4.5f;
    high.footSide = 0;
    high.follow = 3;
    CameraView driver;
    driver.name = "Driver";
    driver.mode = CameraView::Mode::Driver;
    driver.follow = 0;
    driver.fieldOfView = 70;
    return {chase, high, driver};
}

CameraView VehicleCamera::OverheadView() {
    CameraView overhead;
    overhead.name = "Overhead";
    overhead.mode = CameraView::Mode::Overhead;
    overhead.follow = 3;
    overhead.fieldOfView = 50;
    return overhead;
}

VehicleCamera::VehicleCamera() : views(DefaultViews()) {}

// Returns a copy because the overhead view is built on demand and is not in the list. An index
// outside the valid range falls back to the first view. With an empty list, index 0 equals the
// size and gives the overhead view.
CameraView VehicleCamera::currentView() const {
    if (viewIndex >= 0 && viewIndex < static_cast<int>(views.size())) return views[static_cast<size_t>(viewIndex)];
    if (viewIndex == static_cast<int>(views.size())) return OverheadView();
    return views.empty() ? CameraView{} : views[0];
}

// With three views the cycle is 0, 1, 2, 3, 0, where 3 is the overhead view.
void VehicleCamera::NextView() {
    ++viewIndex;
    if (viewIndex > static_cast<int>(views.size())) viewIndex = 0;
}

void VehicleCamera::Snap() { Place(0, true); }

void VehicleCamera::LateUpdate() { Place(Time::deltaTime(), false); }

void VehicleCamera::Measure(Transform* t) {
    measured_ = t;
    measuredAt_ = static_cast<float>(Time::unscaledTime());
    frame_ = Frame{};
    frame_.vehicle = t->GetComponent<Vehicle>() != nullptr;
    frame_.driverEye = FindActive(t, "DriverEye");
    const glm::mat4 toLocal = t->worldToLocalMatrix();
    // The bounds start inside out, so if no mesh contributes, lo.x stays above hi.x and the
    // fallback below is taken.
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (MeshRenderer* r : t->gameObject()->GetComponentsInChildren<MeshRenderer>(false)) {
        if (!r->enabled || !r->mesh || r->mesh->vertices.empty()) continue;
        if (r->sharedMaterial && r->sharedMaterial->transparent) continue;
        const glm::mat4 m = toLocal * r->transform()->localToWorldMatrix();
        const glm::vec3 a = r->mesh->boundsMin, b = r->mesh->boundsMax;
        // All eight corners are needed: once a part is rotated against the target, its transformed
        // minimum and maximum corners no longer enclose it.
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 p = glm::vec3(m * glm::vec4((i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z, 1));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    if (lo.x > hi.x) {
        // Nothing visible: a person-sized box on the target's origin.
        lo = {-0.3f, 0, -0.3f};
        hi = {0.3f, 1.8f, 0.3f};
    }
    frame_.min = lo;
    frame_.max = hi;
}

void VehicleCamera::Place(float dt, bool snap) {
    Transform* tgt = target.Get();
    if (!tgt) return;
    // Must be worked out before Measure, which overwrites measured_.
    const bool newTarget = tgt != measured_.Get();
    if (newTarget || static_cast<float>(Time::unscaledTime()) - measuredAt_ > kRemeasure) Measure(tgt);
    // A new target (getting in or out) is framed at once.
    if (newTarget || distance_ < 0) snap = true;
    if (viewIndex != lastIndex_) {
        lastIndex_ = viewIndex;
        snap = true;
    }
    const CameraView view = currentView();
    auto* cam = GetComponent<Camera>();
    if (cam) cam->fieldOfView = view.fieldOfView;

    glm::vec3 heading = tgt->forward();
    heading.y = 0;
    // A target pointing straight up or down has no heading, so the last yaw is kept.
    const float targetYaw = glm::length(heading) > 1e-4f ? std::atan2(heading.x, heading.z) : yaw_;
    // The exponential makes the swing independent of the frame rate: with follow 5 and a 1/60 s
    // frame, about 8% of the remaining angle is closed.
    if (snap || view.follow <= 0) yaw_ = targetYaw;
    else yaw_ = WrapAngle(yaw_ + WrapAngle(targetYaw - yaw_) * (1 - std::exp(-view.follow * dt)));
    const glm::quat q = glm::angleAxis(yaw_, glm::vec3(0, 1, 0));

    const glm::vec3 pos = tgt->position();
    const glm::vec3 lo = frame_.min, hi = frame_.max;
    const glm::vec3 mid = (lo + hi) * 0.5f;
    const float length = std::max(hi.z - lo.z, 0.5f);
    const float top = std::max(hi.y, 0.5f);
    const bool onFoot = !frame_.vehicle;

    // On foot this view falls through to the on-foot branch below. Without a usable marker the eye
    // is estimated from the bounds: a quarter of the width left of centre, 80% of the way up and
    // 0.1 m behind the front.
    if (view.mode == CameraView::Mode::Driver && !onFoot) {
        // At the windscreen, looking where the vehicle points.
        glm::vec3 eye;
        if (Transform* marker = frame_.driverEye.Get(); marker && marker->gameObject()->activeInHierarchy())
            eye = marker->position();
        else
            eye = tgt->TransformPoint({mid.x - (hi.x - lo.x) * 0.25f, lo.y + (top - lo.y) * 0.8f, hi.z - 0.1f});
        transform()->SetPosition(eye);
        const glm::vec3 f = tgt->forward();
        const glm::vec3 down = glm::normalize(f - glm::vec3(0, 0.07f, 0));
        transform()->LookAt(eye + down, tgt->up());
        if (cam) cam->nearClipPlane = 0.05f;
        desired_ = pivot_ = eye;
        // Forgets the sweep distance, so the next view that sweeps starts at its own distance
        // instead of easing out from the eye.
        distance_ = -1;
        return;
    }
    if (cam) cam->nearClipPlane = 0.3f;

    glm::vec3 want, aim;
    // Tested before onFoot, so the overhead view is the same for vehicles and characters.
    if (view.mode == CameraView::Mode::Overhead) {
        pivot_ = pos + q * glm::vec3(mid.x, top, mid.z);
        want = pivot_ + glm::vec3(0, 45, 0) + q * glm::vec3(0, 0, -0.5f);
        aim = pos + q * mid;
    } else if (onFoot) {
        pivot_ = pos + glm::vec3(0, std::min(top, 1.7f), 0);
        want = pos + q * glm::vec3(view.footSide, view.footHeight, -view.footDistance);
        aim = pos + glm::vec3(0, top * 0.5f, 0);
    } else {
        // With the default chase view a 4.2 m car gets 5 + 0.85 * 4.2 = 8.57 m behind its back
        // end, and an 18 m bus 20.3 m.
        const float back = view.distance + view.distancePerLength * length;
        const float up = view.height + view.heightPerLength * length;
        pivot_ = pos + q * glm::vec3(mid.x, top * 0.9f, mid.z);
        want = pos + q * glm::vec3(mid.x, top + up, lo.z - back);
        aim = pos + q * mid;
    }
    desired_ = want;

    // Sweep from the target towards where the view wants the camera.
    const glm::vec3 ray = want - pivot_;
    const float full = glm::length(ray);
    const glm::vec3 dir = full > 1e-4f ? ray / full : glm::vec3(0, 1, 0);
    float allowed = full;
    RaycastHit hit;
    // Tells the sweep which colliders stop the camera.
    auto solid = [tgt, onFoot](const Collider& c) {
        Transform* t = c.transform();
        if (t == tgt || t->IsChildOf(tgt)) return false;
        const std::string& tag = c.gameObject()->tag;
        if (tag == "Pedestrian" || tag == "Player") return false;
        const Rigidbody* rb = c.attachedRigidbody();
        // Moving traffic would shove a driving camera about; on foot a
        // vehicle between the camera and the character hides it.
        if (rb && !rb->isKinematic && !onFoot) return false;
        return true;
    };
    if (Physics::SphereCast(pivot_, collisionRadius, dir, full, hit, kAllLayers, QueryTriggerInteraction::Ignore, solid))
        allowed = std::clamp(hit.distance, 0.0f, full);
    // Inwards the distance jumps, since easing would leave the camera behind the obstacle for some
    // frames. Outwards, at rate 1.5, about 78% of the gap is closed in one second.
    if (snap || distance_ < 0 || allowed < distance_) distance_ = allowed;
    else distance_ += (allowed - distance_) * (1 - std::exp(-releaseRate * dt));
    distance_ = std::min(distance_, full);
    const glm::vec3 eye = pivot_ + dir * distance_;
    transform()->SetPosition(eye);

    if (view.mode == CameraView::Mode::Overhead) {
        // The view is almost vertical, so the heading serves as the up direction and the target's
        // front points to the top of the picture.
        transform()->LookAt(aim, q * glm::vec3(0, 0, 1));
        return;
    }
    // Pitch so that the aim point sits at screenHeight of the picture.
    const glm::vec3 to = aim - eye;
    const float depression = std::atan2(-to.y, std::max(glm::length(glm::vec2(to.x, to.z)), 1e-3f));
    const float halfFov = glm::radians(view.fieldOfView) * 0.5f;
    // The angle below the picture's centre at which screenHeight lies. For 0.31 and a 60 degree
    // field of view it is atan(0.19 * 2 * 0.577), about 12.4 degrees, so the camera looks that
    // much higher than the aim point.
    const float below = std::atan((0.5f - view.screenHeight) * 2 * std::tan(halfFov));
    // The limits keep the view direction off the vertical; when one applies, the aim point leaves
    // screenHeight.
    const float pitch = std::clamp(depression - below, -0.6f, 1.3f);
    // Uses the smoothed yaw and not the direction to the aim point, so a sideways offset on foot
    // keeps the character beside the picture's centre.
    const glm::vec3 forward = q * glm::vec3(0, -std::sin(pitch), std::cos(pitch));
    transform()->LookAt(eye + forward);
}

}  // namespace platform::vehicles
