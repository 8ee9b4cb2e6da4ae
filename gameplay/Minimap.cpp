/*
 * Paints a street picture from the lane links and keeps three dots in place over the map.
 * DrawStreets turns the links into pixels at once but leaves the painting to a callback that the
 * texture holds. LateUpdate gathers what the dots should show, stops if that equals the last
 * frame's values, and otherwise places them through MapPoint. Picture and dots agree only when
 * both are given the same world area.
 */
#include "gameplay/Minimap.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "gameplay/ArrowLookAt.h"
#include "gameplay/Level.h"
#include "platform/core/game_object.h"
#include "platform/vehicles/vehicle.h"

namespace gameplay {
namespace {

constexpr float kPi = 3.14159265f;

// Expects `at` in map units from the bottom left, as MapPoint returns it; both anchors are set to
// that corner so the offset can be used directly. A null dot is skipped, and a hidden one keeps
// its old position.
void Put(platform::RectTransform* dot, bool show, glm::vec2 at) {
    if (!dot) return;
    if (dot->gameObject()->activeSelf() != show) dot->gameObject()->SetActive(show);
    if (!show) return;
    dot->anchorMin = dot->anchorMax = {0, 0};
    dot->anchoredPosition = at;
}

}  // namespace

std::shared_ptr<platform::Texture2D> Minimap::DrawStreets(const platform::vehicles::RoadNetwork& network,
                                                         glm::vec2 worldMin, glm::vec2 worldMax, int size) {
    size = std::max(8, size);
    // At least 1 m each way, so an empty or reversed area cannot cause a division by zero.
    const glm::vec2 span = glm::max(worldMax - worldMin, glm::vec2(1));
    // Lanes lie a few metres either side of a road's centre line: 4 m
    // round each paints the road, at least a pixel so a small map shows it.
    const float half = std::max(1.0f, 4.0f * static_cast<float>(size) / span.x);
    auto toPixel = [&](const glm::vec3& p) {
        // World z grows northward while picture rows grow downward, hence the flip: z at
        // worldMax.y lands on row 0, z at worldMin.y on row `size`, just outside the picture.
        return glm::vec2((p.x - worldMin.x) / span.x * size, (1 - (p.z - worldMin.y) / span.y) * size);
    };
    // The links in pixels now; the picture is painted when first shown.
    std::vector<std::pair<glm::vec2, glm::vec2>> links;
    for (const auto& lane : network.lanes)
        for (int next : lane.next) {
            // A link to a lane that does not exist is dropped instead of read out of range.
            if (next < 0 || next >= static_cast<int>(network.lanes.size())) continue;
            links.emplace_back(toPixel(lane.position), toPixel(network.lanes[static_cast<size_t>(next)].position));
        }
    // The callback owns copies of all it needs, so `network` may be gone by the time the picture
    // is painted.
    return std::make_shared<platform::Texture2D>(size, size, [size, half, links](platform::Texture2D& t) {
        std::vector<std::uint8_t>& px = t.MutablePixels();
        auto plot = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= size || y >= size) return;
            // Four bytes a pixel, row by row: in a 256 wide picture, pixel (3, 2) starts at byte
            // 2060.
            std::uint8_t* p = &px[static_cast<size_t>((y * size + x) * 4)];
            p[0] = 120;
            p[1] = 128;
            p[2] = 140;
            p[3] = 255;
        };
        for (const auto& [a, b] : links) {
            const float length = glm::length(b - a);
            // Stamps lie at most a pixel apart, so the line has no gaps: a length of 7.3 takes 8
            // steps. The minimum of 1 lets a link of no length still paint a spot and keeps the
            // division below valid.
            const int steps = std::max(1, static_cast<int>(std::ceil(length)));
            for (int s = 0; s <= steps; ++s) {
                const glm::vec2 c = a + (b - a) * (static_cast<float>(s) / steps);
                // Rounded up to cover `half`, then trimmed by the test below: 256 pixels over 520
                // m give a half of about 1.97, so offsets -1 to 1 pass and the stamp is 3 pixels
                // wide.
                const int r = static_cast<int>(std::ceil(half));
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx)
                        if (std::abs(dx) <= half && std::abs(dy) <= half)
                            plot(static_cast<int>(c.x) + dx, static_cast<int>(c.y) + dy);
            }
        }
    });
}

glm::vec2 Minimap::MapPoint(const glm::vec3& world) const {
    const platform::RectTransform* m = map.Get();
    return m ? MapPoint(world, m->GetCanvasRect()) : glm::vec2(0, 0);
}

glm::vec2 Minimap::MapPoint(const glm::vec3& world, const platform::Rect& r) const {
    const glm::vec2 span = glm::max(worldMax - worldMin, glm::vec2(1));
    const glm::vec2 f((world.x - worldMin.x) / span.x, (world.z - worldMin.y) / span.y);
    // With the default area, x = 300 gives 560 / 520, about 1.08, which is clamped to 1, the right
    // border.
    return glm::clamp(f, glm::vec2(0), glm::vec2(1)) * glm::vec2(r.width, r.height);
}

void Minimap::LateUpdate() {
    platform::RectTransform* m = map.Get();
    if (!m) return;
    platform::Transform* self = player.Get();
    if (platform::vehicles::VehicleEntry* e = entry.Get())
        if (platform::vehicles::Vehicle* v = e->vehicle()) self = v->transform();
    ArrowLookAt* guide = ArrowLookAt::instance.Get();
    platform::Transform* goal = guide && guide->gameObject()->activeInHierarchy() ? guide->PointedAt() : nullptr;
    Level* level = Level::instance.Get();
    platform::GameObject* bay = level ? level->ParkingSprite.Get() : nullptr;
    const bool bayShown = bay && bay->activeInHierarchy();

    // The map's size follows the canvas (the window) and nothing else in play.
    if (!canvas_) canvas_ = m->GetCanvas();
    // Fields left unset stay at zero, so an absent or hidden target cannot make two frames differ.
    Shown now;
    now.player = self != nullptr;
    now.goal = goal != nullptr;
    now.bay = bayShown;
    if (self) now.playerAt = self->position(), now.playerForward = self->forward();
    if (goal) now.goalAt = goal->position();
    if (bayShown) now.bayAt = bay->transform()->position();
    if (platform::Canvas* c = canvas_.Get()) now.canvas = c->CanvasSize();
    // An exact comparison: the slightest move places all the dots again. `shown_` starts empty, so
    // the first frame always gets through.
    if (shown_ && *shown_ == now) return;
    shown_ = now;

    const platform::Rect r = m->GetCanvasRect();
    Put(playerDot.Get(), now.player, now.player ? MapPoint(now.playerAt, r) : glm::vec2(0));
    if (self && playerDot) {
        const glm::vec3 f = now.playerForward;
        // Facing +Z gives 90 - 90 = 0, no turn on a map with north up; facing +X gives -90.
        const float heading = std::atan2(f.z, f.x) * 180 / kPi - 90;
        playerDot->transform()->SetLocalEulerAngles({0, 0, heading});
    }
    Put(goalDot.Get(), now.goal, now.goal ? MapPoint(now.goalAt, r) : glm::vec2(0));
    Put(bayDot.Get(), now.bay, now.bay ? MapPoint(now.bayAt, r) : glm::vec2(0));
}

}  // namespace gameplay
