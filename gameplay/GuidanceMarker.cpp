#include "gameplay/GuidanceMarker.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "gameplay/ArrowLookAt.h"
#include "platform/core/game_object.h"
#include "platform/render/render.h"
#include "platform/vehicles/mesh_bounds.h"

namespace gameplay {
namespace {

constexpr float kAboveGoal = 56;   // canvas units between the goal and the marker on screen
constexpr float kArrowRadius = 36;  // canvas units the arrow takes round the marker's centre
constexpr float kHalf = 40;         // half the marker's side
constexpr float kHalfWide = 60;     // half its width with the distance label above or below
constexpr float kGap = 6;           // canvas units kept between the marker and the player
constexpr float kPi = 3.14159265f;
// How far the marker reaches above its centre: the distance label over the
// arrow, plus a little air.
constexpr float kReachAbove = 72;

// Degrees, counter-clockwise from up, of an arrow pointing along `d`.
float AngleOf(glm::vec2 d) { return std::atan2(d.y, d.x) * 180 / kPi - 90; }

bool Covers(glm::vec2 at, const platform::Rect& r) {
    return at.x + kHalfWide > r.x && at.x - kHalfWide < r.x + r.width && at.y + kHalf > r.y && at.y - kHalf < r.y + r.height;
}

// True when `go` is `ancestor` or lies under it.
bool Under(const platform::GameObject& go, const platform::GameObject& ancestor) {
    for (const platform::Transform* t = go.transform(); t; t = t->parent())
        if (t->gameObject() == &ancestor) return true;
    return false;
}

}  // namespace

GuidanceMarker::Placement GuidanceMarker::Place(glm::vec3 viewport, glm::vec2 size, const glm::vec4& within,
                                                const platform::Rect* avoid) const {
    const glm::vec2 lo(within.x, within.y), hi(size.x - within.z, size.y - within.w);
    const glm::vec2 p(viewport.x * size.x, viewport.y * size.y);
    const glm::vec2 centre = glm::clamp(size * 0.5f, lo, hi);
    Placement out;
    if (avoid && viewport.z > 0 && avoid->Contains(p)) {
        // Under the player (the bay being parked in): above the player,
        // pointing down at it.
        out = {glm::clamp(glm::vec2(p.x, avoid->y + avoid->height + kHalf + kGap), lo, hi), 180, false};
    } else if (viewport.z > 0 && p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y + kAboveGoal <= hi.y) {
        out = {p + glm::vec2(0, kAboveGoal), 180, false};
    } else if (viewport.z > 0 && p.x >= lo.x && p.x <= hi.x && p.y <= hi.y && p.y - kAboveGoal >= lo.y) {
        // Too near the top for the marker over it: under it, pointing up.
        out = {p - glm::vec2(0, kAboveGoal), 0, false};
    } else if (viewport.z <= 0) {
        // Behind the camera: at the side the player would turn to, halfway
        // up (a point behind projects mirrored through the middle). At the
        // bottom it would sit on the player's vehicle.
        const bool right = p.x <= size.x * 0.5f;
        out = {{right ? hi.x : lo.x, centre.y}, right ? -90.0f : 90.0f, true};
    } else {
        // Off screen ahead: on the line from the middle of the screen toward
        // the goal, where it meets the edge of the safe area.
        glm::vec2 d = p - size * 0.5f;
        if (glm::length(d) < 1e-3f) d = {0, -1};
        float t = 1e9f;
        if (d.x > 1e-6f) t = std::min(t, (hi.x - centre.x) / d.x);
        if (d.x < -1e-6f) t = std::min(t, (lo.x - centre.x) / d.x);
        if (d.y > 1e-6f) t = std::min(t, (hi.y - centre.y) / d.y);
        if (d.y < -1e-6f) t = std::min(t, (lo.y - centre.y) / d.y);
        out = {centre + d * t, AngleOf(d), true};
    }
    if (avoid && Covers(out.position, *avoid)) {
        // Over a goal on screen: above the player where there is room. At
        // the edge, or with no room: along the edge, beside the player on
        // the goal's side. The arrow still points at a goal on screen.
        glm::vec2 at = out.position;
        at.y = avoid->y + avoid->height + kHalf + kGap;
        if (out.atEdge || at.y > hi.y) {
            at.y = out.position.y;
            const bool left = p.x < avoid->x + avoid->width * 0.5f;
            at.x = left ? avoid->x - kHalfWide - kGap : avoid->x + avoid->width + kHalfWide + kGap;
        }
        at = glm::clamp(at, lo, hi);
        if (!out.atEdge && glm::length(p - at) > 1e-3f) out.angle = AngleOf(p - at);
        out.position = at;
    }
    return out;
}

bool GuidanceMarker::PlayerOnScreen(const platform::Camera& camera, glm::vec2 size, platform::Rect& out) {
    platform::vehicles::VehicleEntry* e = entry.Get();
    platform::Transform* shown = e && e->vehicle() ? e->vehicle()->transform() : player.Get();
    if (!shown) return false;
    if (shown != measured_.Get()) {
        measured_ = shown;
        platform::Bounds b;
        if (!platform::vehicles::LocalMeshBounds(*shown, false, b)) b.min = b.max = glm::vec3(0);
        boundsMin_ = b.min;
        boundsMax_ = b.max;
        onScreen_.reset();
    }
    if (boundsMin_ == boundsMax_) return false;
    const glm::mat4 toWorld = shown->localToWorldMatrix();
    const glm::mat4 view = camera.ViewMatrix();
    const glm::mat4 projection = camera.ProjectionMatrix(size.x / size.y);
    if (onScreen_ && onScreen_->toWorld == toWorld && onScreen_->view == view && onScreen_->projection == projection &&
        onScreen_->size == size) {
        out = onScreen_->rect;
        return onScreen_->seen;
    }
    OnScreen now{toWorld, view, projection, size, false, {}};
    glm::vec2 lo(1e30f), hi(-1e30f);
    bool seen = true;
    for (int i = 0; i < 8 && seen; ++i) {
        const glm::vec3 c((i & 1) ? boundsMax_.x : boundsMin_.x, (i & 2) ? boundsMax_.y : boundsMin_.y,
                          (i & 4) ? boundsMax_.z : boundsMin_.z);
        const glm::vec4 world(glm::vec3(toWorld * glm::vec4(c, 1)), 1);
        const glm::vec3 v = platform::Camera::ViewToViewportPoint(view * world, projection);
        seen = v.z > 0;  // not: the driver's eye, or a camera pressed against it
        lo = glm::min(lo, glm::vec2(v) * size);
        hi = glm::max(hi, glm::vec2(v) * size);
    }
    if (seen) now.rect = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    now.seen = seen;
    onScreen_ = now;
    if (seen) out = now.rect;
    return seen;
}

glm::vec4 GuidanceMarker::SafeMargins(glm::vec2 size) const {
    glm::vec4 m = margins;
    const platform::Transform* group = covers.Get();
    if (!group || !group->gameObject()->activeInHierarchy()) return m;
    for (const platform::Transform* child : group->children()) {
        if (!child->gameObject()->activeInHierarchy()) continue;
        const auto* rt = child->gameObject()->GetComponent<platform::RectTransform>();
        if (!rt) continue;
        // Canvas rectangles count y up from the bottom edge.
        const platform::Rect r = rt->GetCanvasRect();
        m.w = std::max(m.w, size.y - r.y + kReachAbove);
    }
    // Never so low that no open view is left.
    m.w = std::min(m.w, size.y - margins.y - kAboveGoal);
    return m;
}

void GuidanceMarker::LateUpdate() {
    platform::RectTransform* m = marker.Get();
    if (!m) return;
    ArrowLookAt* guide = ArrowLookAt::instance.Get();
    platform::Transform* goal = guide && guide->gameObject()->activeInHierarchy() ? guide->PointedAt() : nullptr;
    platform::Camera* camera = platform::Camera::main();
    // The marker's canvas, looked up again only if it went or the marker
    // left it.
    platform::Canvas* canvas = canvas_.Get();
    if (!canvas || !Under(*m->gameObject(), *canvas->gameObject())) canvas_ = canvas = m->GetCanvas();
    const bool show = goal && camera && canvas;
    if (m->gameObject()->activeSelf() != show) m->gameObject()->SetActive(show);
    if (!show) return;

    const glm::vec2 size = canvas->CanvasSize();
    const glm::vec3 world = goal->position();
    platform::Transform* from = player.Get();
    // Placed again only when the goal, the player, the view, the screen or
    // what covers the top of the view moved.
    const platform::Transform* eye = camera->transform();
    const glm::vec4 within = SafeMargins(size);
    platform::Rect self;
    const bool seen = PlayerOnScreen(*camera, size, self);
    View now{world,
             from ? from->position() : glm::vec3(0),
             eye->position(),
             eye->rotation(),
             glm::vec3(camera->fieldOfView, camera->nearClipPlane, camera->farClipPlane),
             size,
             within,
             seen ? glm::vec4(self.x, self.y, self.width, self.height) : glm::vec4(-1),
             from != nullptr};
    if (placedFor_ && *placedFor_ == now && m == placed_.Get()) return;
    placedFor_ = now;
    placed_ = m;
    const Placement at =
        Place(camera->WorldToViewportPoint(world, size.x / size.y), size, within, seen ? &self : nullptr);
    atEdge_ = at.atEdge;
    // The position is the marker's centre.
    m->anchorMin = m->anchorMax = {0, 0};
    m->pivot = {0.5f, 0.5f};
    m->anchoredPosition = at.position;
    if (platform::Image* a = arrow.Get()) a->transform()->SetLocalEulerAngles({0, 0, at.angle});
    if (platform::RectTransform* rt = label.Get()) {
        // The label sits on the side of the arrow facing the middle, so it
        // stays on screen at every edge, just clear of the arrow.
        const float rad = at.angle * kPi / 180;
        const glm::vec2 away(std::sin(rad), -std::cos(rad));
        const glm::vec2 reach = rt->sizeDelta * 0.5f + glm::vec2(kArrowRadius);
        const float t = std::min(std::abs(away.x) > 1e-3f ? reach.x / std::abs(away.x) : 1e9f,
                                 std::abs(away.y) > 1e-3f ? reach.y / std::abs(away.y) : 1e9f);
        rt->anchoredPosition = away * t;
    }
    if (platform::Text* t = distance.Get()) {
        if (from) {
            glm::vec3 d = world - now.player;
            d.y = 0;
            // Written when the whole metres change, not every frame.
            const long metres = std::lround(glm::length(d));
            if (t != shownOn_.Get() || metres != shownMetres_ || t->text != shownText_) {
                shownText_ = std::to_string(static_cast<int>(metres)) + " m";
                t->text = shownText_;
                shownOn_ = t;
                shownMetres_ = metres;
            }
        } else {
            t->text.clear();
        }
    }
}

}  // namespace gameplay
