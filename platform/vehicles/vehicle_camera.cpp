#include "platform/vehicles/vehicle_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/vehicles/mesh_bounds.h"
#include "platform/vehicles/vehicle.h"

namespace platform::vehicles {
namespace {

constexpr float kPi = 3.14159265f;
// Seconds between measurements of the target's model (a model swapped for
// another, a door opened).
constexpr float kRemeasure = 1.0f;
// Metres gathered beyond what the sweeps need, and seconds a gathering
// holds: moving things come and go.
constexpr float kGatherMargin = 15;
constexpr double kGatherAge = 0.5;
// m/s: a vehicle slower than this stands beside the walker.
constexpr float kStanding = 0.5f;
// Metres: the radius of the probes for how far things are round the
// walker's head; wide enough that eight of them find a post between them.
constexpr float kProbe = 0.15f;
// Metres left between the pushed-out sphere and what it was pushed from.
constexpr float kProbeSlack = 0.02f;
// Share of the angle to the walker that a shoulder view stepped aside turns.
constexpr float kTurnToWalker = 0.3f;
// Metres in front of the camera where the picture begins (but for the
// driver's eye, which has no sweep).
constexpr float kNearClip = 0.3f;
constexpr float kDriverNearClip = 0.05f;

// Distance from the eye to the corners of the near plane.
float NearReach(float near, float fieldOfView, float aspect) {
    const float up = std::tan(glm::radians(fieldOfView) * 0.5f);
    return near * std::sqrt(1 + up * up * (1 + aspect * aspect));
}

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
    const CameraView chase{.name = "Chase"};
    const CameraView high{.name = "Far",
                          .distance = 8,
                          .distancePerLength = 1.5f,
                          .height = 6,
                          .heightPerLength = 1.0f,
                          .screenHeight = 0.24f,
                          .footDistance = 6.5f,
                          .footHeight = 4.5f,
                          .footSide = 0,
                          .follow = 3};
    const CameraView driver{.name = "Driver", .mode = CameraView::Mode::Driver, .follow = 0, .fieldOfView = 70};
    return {chase, high, driver};
}

CameraView VehicleCamera::OverheadView() {
    // 45 m over the target's top and 8 m behind its back end: about 30 m
    // of road ahead of an 18 m bus show below the banner.
    return {.name = "Overhead",
            .mode = CameraView::Mode::Overhead,
            .distance = 8,
            .distancePerLength = 0,
            .height = 45,
            .heightPerLength = 0,
            .screenHeight = 0.3f,
            .follow = 3,
            .fieldOfView = 50};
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
    Bounds shown;
    if (!LocalMeshBounds(*t, true, shown)) {
        // Nothing visible: a person-sized box on the target's origin.
        shown.min = {-0.3f, 0, -0.3f};
        shown.max = {0.3f, 1.8f, 0.3f};
    }
    frame_.min = shown.min;
    frame_.max = shown.max;
}

void VehicleCamera::Gather(const glm::vec3& lo, const glm::vec3& hi) {
    const double now = Time::time();
    const bool inside = glm::all(glm::greaterThanEqual(lo, gatheredMin_)) && glm::all(glm::lessThanEqual(hi, gatheredMax_));
    if (inside && now - gatheredAt_ <= kGatherAge && now >= gatheredAt_) return;
    gatheredMin_ = lo - glm::vec3(kGatherMargin);
    gatheredMax_ = hi + glm::vec3(kGatherMargin);
    gatheredAt_ = now;
    candidates_.clear();
    for (Collider* c : Physics::OverlapBounds(gatheredMin_, gatheredMax_, kAllLayers, QueryTriggerInteraction::Ignore))
        candidates_.emplace_back(c);
}

float VehicleCamera::Clear(const glm::vec3& from, const glm::vec3& to, float radius, bool standingOnly) const {
    return Clear(from, to, radius, standingOnly, candidates_);
}

float VehicleCamera::Clear(const glm::vec3& from, const glm::vec3& to, float radius, bool standingOnly,
                           const std::vector<Ref<Collider>>& among) const {
    const glm::vec3 ray = to - from;
    const float full = glm::length(ray);
    if (full < 1e-4f) return full;
    Transform* tgt = target.Get();
    const bool onFoot = !frame_.vehicle;
    auto solid = [tgt, onFoot, standingOnly](const Collider& c) {
        Transform* t = c.transform();
        if (tgt && (t == tgt || t->IsChildOf(tgt))) return false;
        const std::string& tag = c.gameObject()->tag;
        if (tag == "Pedestrian" || tag == "Player") return false;
        const Rigidbody* rb = c.attachedRigidbody();
        // Moving traffic would shove a driving camera about; on foot a
        // vehicle between the camera and the character hides it.
        if (rb && !rb->isKinematic && (!onFoot || (standingOnly && glm::length(rb->velocity()) > kStanding)))
            return false;
        return true;
    };
    RaycastHit hit;
    if (Physics::SphereCast(from, radius, ray / full, full, hit, among, QueryTriggerInteraction::Ignore, solid))
        return std::clamp(hit.distance, 0.0f, full);
    return full;
}

float VehicleCamera::FootSide(const CameraView& view, const glm::quat& q, float radius) const {
    // Room on either side of the walker's head, up to what the camera
    // would keep clear of. Traffic going by is left out: the camera would
    // sway with every car.
    const float reach = footClearance + footSideLimit;
    const glm::vec3 right = q * glm::vec3(1, 0, 0);
    const float toRight = Clear(pivot_, pivot_ + right * reach, radius, true);
    const float toLeft = Clear(pivot_, pivot_ - right * reach, radius, true);
    // Keep footClearance from whatever is closer than that, within the room
    // there is; between two close things, halfway.
    float hi = toRight < reach ? toRight - footClearance : footSideLimit;
    float lo = toLeft < reach ? footClearance - toLeft : -footSideLimit;
    const float side = hi < lo ? (toRight - toLeft) * 0.5f : std::clamp(view.footSide, lo, hi);
    return std::clamp(side, -footSideLimit, footSideLimit);
}

float VehicleCamera::Unsqueeze(const glm::quat& q, float radius) {
    // A walker brushing a wall or a post has its head nearer to it than the
    // near plane reaches: the sweeps start a little way out from it, moved
    // away from the nearest thing round the head, at most to the middle of
    // the gap (never ahead of the head: the camera stays behind the walker).
    const glm::vec3 head = pivot_;
    const float reach = 2 * radius;
    nearby_.clear();
    for (const Ref<Collider>& ref : candidates_) {
        Collider* c = ref.Get();
        if (!c) continue;
        const Bounds b = c->bounds();
        if (glm::all(glm::lessThan(b.min, head + glm::vec3(reach))) && glm::all(glm::greaterThan(b.max, head - glm::vec3(reach))))
            nearby_.push_back(ref);
    }
    if (nearby_.empty()) return radius;
    constexpr int kWays = 8;
    glm::vec3 way[kWays];
    float room[kWays];
    int tightest = 0;
    for (int k = 0; k < kWays; ++k) {
        const float a = static_cast<float>(k) * 2 * kPi / kWays;
        way[k] = q * glm::vec3(std::sin(a), 0, std::cos(a));
        room[k] = Clear(head, head + way[k] * reach, kProbe, true, nearby_) + kProbe;
        if (room[k] < room[tightest]) tightest = k;
    }
    if (room[tightest] >= radius) return radius;
    glm::vec3 away = -way[tightest];
    const glm::vec3 ahead = q * glm::vec3(0, 0, 1);
    if (glm::dot(away, ahead) > 0) away -= ahead * glm::dot(away, ahead);
    const float opposite = room[(tightest + kWays / 2) % kWays];
    const float push = glm::length(away) < 1e-3f
                           ? 0.0f
                           : std::min(radius + kProbeSlack - room[tightest], std::max(0.0f, (opposite - room[tightest]) * 0.5f));
    const glm::vec3 moved = glm::length(away) < 1e-3f ? glm::vec3(0) : glm::normalize(away) * push;
    pivot_ += moved;
    float left = radius;
    for (int k = 0; k < kWays; ++k) left = std::min(left, room[k] - glm::dot(moved, way[k]));
    return std::clamp(left, 0.0f, radius);
}

void VehicleCamera::Place(float dt, bool snap) {
    Transform* tgt = target.Get();
    if (!tgt) return;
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
    const float targetYaw = glm::length(heading) > 1e-4f ? std::atan2(heading.x, heading.z) : yaw_;
    if (snap || view.follow <= 0) yaw_ = targetYaw;
    else yaw_ = WrapAngle(yaw_ + WrapAngle(targetYaw - yaw_) * (1 - std::exp(-view.follow * dt)));
    const glm::quat q = glm::angleAxis(yaw_, glm::vec3(0, 1, 0));
    const float ease = snap || view.follow <= 0 ? 1 : 1 - std::exp(-view.follow * dt);

    const glm::vec3 pos = tgt->position();
    const glm::vec3 lo = frame_.min, hi = frame_.max;
    const glm::vec3 mid = (lo + hi) * 0.5f;
    const float length = std::max(hi.z - lo.z, 0.5f);
    const float top = std::max(hi.y, 0.5f);
    const bool onFoot = !frame_.vehicle;

    if (view.mode == CameraView::Mode::Driver && !onFoot) {
        // At the windscreen, looking where the vehicle points.
        glm::vec3 eye;
        if (Transform* marker = frame_.driverEye.Get(); marker && marker->gameObject()->activeInHierarchy())
            eye = marker->position();
        else
            eye = tgt->TransformPoint({mid.x - (hi.x - lo.x) * 0.25f, lo.y + (top - lo.y) * 0.8f, hi.z - 0.1f});
        const glm::vec3 f = tgt->forward();
        // A nose pushed into a wall must not show the inside of it: the eye
        // backs into the cab, swept from its middle.
        const float reach = NearReach(kDriverNearClip, view.fieldOfView, widestAspect);
        const glm::vec3 cab = eye - f * (length * 0.5f);
        Gather(glm::min(cab, eye) - glm::vec3(reach), glm::max(cab, eye) + glm::vec3(reach));
        const float room = glm::distance(cab, eye);
        if (room > 1e-3f) eye = cab + (eye - cab) * (Clear(cab, eye, reach, false) / room);
        transform()->SetPosition(eye);
        const glm::vec3 down = glm::normalize(f - glm::vec3(0, 0.07f, 0));
        transform()->LookAt(eye + down, tgt->up());
        if (cam) cam->nearClipPlane = kDriverNearClip;
        desired_ = pivot_ = eye;
        distance_ = -1;
        return;
    }
    if (cam) cam->nearClipPlane = kNearClip;
    // Big enough to hold the near plane: no corner of the picture reaches
    // past what the sweep keeps clear.
    const float radius = std::max(collisionRadius, NearReach(kNearClip, view.fieldOfView, widestAspect));

    glm::vec3 want, aim;
    if (onFoot && view.mode != CameraView::Mode::Overhead) {  // over the shoulder
        pivot_ = pos + glm::vec3(0, std::min(top, 1.7f), 0);
        aim = pos + glm::vec3(0, top * 0.5f, 0);
    } else {
        pivot_ = pos + q * glm::vec3(mid.x, view.mode == CameraView::Mode::Overhead ? top : top * 0.9f, mid.z);
        aim = pos + q * mid;
    }
    // What the sweeps below may meet: the neighbourhood of the pivot, out to
    // where the view wants the camera and to either side of the walker.
    const float back = view.distance + view.distancePerLength * length;
    const float up = view.height + view.heightPerLength * length;
    const bool shoulder = onFoot && view.mode != CameraView::Mode::Overhead;
    const glm::vec3 far = shoulder ? pos + q * glm::vec3(0, view.footHeight, -view.footDistance)
                                   : pos + q * glm::vec3(mid.x, top + up, lo.z - back);
    const glm::vec3 around(shoulder ? footClearance + footSideLimit + radius : radius);
    Gather(glm::min(pivot_, far) - around, glm::max(pivot_, far) + around);

    if (onFoot) {
        // Squeezed, the picture starts nearer to the eye.
        const float room = Unsqueeze(q, radius);
        if (cam && room < radius) cam->nearClipPlane = std::max(kDriverNearClip, kNearClip * room / radius);
    }
    if (shoulder) {
        const float wantSide = FootSide(view, q, radius);
        side_ = snap ? wantSide : side_ + (wantSide - side_) * ease;
        want = pos + q * glm::vec3(side_, view.footHeight, -view.footDistance);
    } else {
        want = far;
    }
    desired_ = want;

    // Sweep from the target towards where the view wants the camera.
    const glm::vec3 ray = want - pivot_;
    const float full = glm::length(ray);
    const glm::vec3 dir = full > 1e-4f ? ray / full : glm::vec3(0, 1, 0);
    const float allowed = Clear(pivot_, want, radius, false);
    if (snap || distance_ < 0 || allowed < distance_) distance_ = allowed;
    else distance_ += (allowed - distance_) * (1 - std::exp(-releaseRate * dt));
    distance_ = std::min(distance_, full);
    const glm::vec3 eye = pivot_ + dir * distance_;
    transform()->SetPosition(eye);

    // Pitch so that the aim point sits at screenHeight of the picture.
    const glm::vec3 to = aim - eye;
    const float depression = std::atan2(-to.y, std::max(glm::length(glm::vec2(to.x, to.z)), 1e-3f));
    const float halfFov = glm::radians(view.fieldOfView) * 0.5f;
    const float below = std::atan((0.5f - view.screenHeight) * 2 * std::tan(halfFov));
    const float pitch = std::clamp(depression - below, -0.6f, 1.3f);
    // Over a shoulder stepped aside, the view turns part of the way back to
    // the walker, who stays near the middle.
    const float turn = shoulder ? std::atan2(side_, view.footDistance) * kTurnToWalker : 0.0f;
    const glm::vec3 forward =
        glm::angleAxis(yaw_ - turn, glm::vec3(0, 1, 0)) * glm::vec3(0, -std::sin(pitch), std::cos(pitch));
    transform()->LookAt(eye + forward);
}

}  // namespace platform::vehicles
