#include "gameplay/GuidanceMarker.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "gameplay/ArrowLookAt.h"
#include "platform/core/game_object.h"
#include "platform/render/render.h"

namespace gameplay {
namespace {

constexpr float kAboveGoal = 56;   // canvas units between the goal and the marker on screen
constexpr float kArrowRadius = 36;  // canvas units the arrow takes round the marker's centre
constexpr float kPi = 3.14159265f;
// How far the marker reaches above its centre: the distance label over the
// arrow, plus a little air.
constexpr float kReachAbove = 72;

// True when `go` is `ancestor` or lies under it.
bool Under(const platform::GameObject& go, const platform::GameObject& ancestor) {
    for (const platform::Transform* t = go.transform(); t; t = t->parent())
        if (t->gameObject() == &ancestor) return true;
    return false;
}

}  // namespace

GuidanceMarker::Placement GuidanceMarker::Place(glm::vec3 viewport, glm::vec2 size, const glm::vec4& within) const {
    const glm::vec2 lo(within.x, within.y), hi(size.x - within.z, size.y - within.w);
    glm::vec2 p(viewport.x * size.x, viewport.y * size.y);
    const bool inFront = viewport.z > 0;
    const bool inView = inFront && p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
    if (inView && p.y + kAboveGoal <= hi.y) return {p + glm::vec2(0, kAboveGoal), 180, false};
    // Too near the top for the marker over it: under it, pointing up.
    if (inView && p.y - kAboveGoal >= lo.y) return {p - glm::vec2(0, kAboveGoal), 0, false};

    // Off screen: on the line from the middle of the screen toward the goal
    // (a goal behind the camera projects mirrored through the middle), where
    // it meets the edge of the safe area.
    const glm::vec2 centre = glm::clamp(size * 0.5f, lo, hi);
    glm::vec2 d = p - size * 0.5f;
    if (!inFront) d = -d;
    if (glm::length(d) < 1e-3f) d = {0, -1};
    float t = 1e9f;
    if (d.x > 1e-6f) t = std::min(t, (hi.x - centre.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, (lo.x - centre.x) / d.x);
    if (d.y > 1e-6f) t = std::min(t, (hi.y - centre.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, (lo.y - centre.y) / d.y);
    const glm::vec2 at = centre + d * t;
    const float angle = std::atan2(d.y, d.x) * 180 / kPi - 90;
    return {at, angle, true};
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
    View now{world, from ? from->position() : glm::vec3(0), eye->position(), eye->rotation(),
             glm::vec3(camera->fieldOfView, camera->nearClipPlane, camera->farClipPlane), size, within, from != nullptr};
    if (placedFor_ && *placedFor_ == now && m == placed_.Get()) return;
    placedFor_ = now;
    placed_ = m;
    const Placement at = Place(camera->WorldToViewportPoint(world, size.x / size.y), size, within);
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
