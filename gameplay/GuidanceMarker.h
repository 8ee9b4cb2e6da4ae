#pragma once
// The guidance arrow as a player reads it on screen: a marker over what the
// guidance arrow points at (the next checkpoint, the parking bay, an enemy,
// the leg's vehicle) with the distance in metres, or under it, pointing
// up, when the goal is too near the top for that. When the goal is off
// screen or behind the camera the marker waits at the screen's edge, on
// the line from the middle toward the goal, and its arrow points there.
// A goal behind the camera waits at the left or right edge, on the side
// the player would turn to, never at the bottom, where the player's own
// vehicle is. It never leaves the screen: `margins` (canvas units, left,
// bottom, right, top) keep it inside the open view, clear of the HUD's
// corners and columns, and below whatever `covers` shows over the top of the
// view (the tutorial boxes), the distance included. Nor does it cover the
// player: over a goal under the player (the bay being parked in) it stands
// above the vehicle. Shown while the guidance arrow is.
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "platform/vehicles/vehicle_entry.h"

namespace gameplay {

class GuidanceMarker : public platform::Behaviour {
public:
    /// The marker group, anchored at the canvas's bottom left; it moves.
    platform::Ref<platform::RectTransform> marker;
    /// Turned to point at the goal; its picture points up.
    platform::Ref<platform::Image> arrow;
    /// The distance, on `label` (its backdrop, which moves beside the arrow).
    platform::Ref<platform::Text> distance;
    platform::Ref<platform::RectTransform> label;
    /// Where the distance is measured from: the player.
    platform::Ref<platform::Transform> player;
    /// What the player is on screen: the vehicle while seated, else `player`.
    platform::Ref<platform::vehicles::VehicleEntry> entry;
    glm::vec4 margins{330, 200, 250, 220};
    /// A group whose shown children lie across the top of the view: the
    /// marker keeps below the lowest of them.
    platform::Ref<platform::Transform> covers;

    /// Where the marker stands and the arrow's angle (degrees,
    /// counter-clockwise, 0 = up) for a goal at viewport point `viewport`
    /// (x, y 0..1 from the bottom left, z metres in front of the camera) on a
    /// canvas of `size` units, kept off `avoid` (canvas units) when given.
    struct Placement {
        glm::vec2 position;
        float angle;
        bool atEdge;
    };
    Placement Place(glm::vec3 viewport, glm::vec2 size, const platform::Rect* avoid = nullptr) const {
        return Place(viewport, size, margins, avoid);
    }
    /// The same inside `within` (canvas units, as `margins`).
    Placement Place(glm::vec3 viewport, glm::vec2 size, const glm::vec4& within, const platform::Rect* avoid) const;
    /// `margins`, the top one grown to keep the marker and its distance
    /// below what `covers` shows on a canvas of `size` units.
    glm::vec4 SafeMargins(glm::vec2 size) const;
    bool atEdge() const { return atEdge_; }

    void LateUpdate() override;

private:
    /// Where the player is on screen (canvas units); false when the camera
    /// is inside it or it is out of sight.
    bool PlayerOnScreen(const platform::Camera& camera, glm::vec2 size, platform::Rect& out);

    // What the last placement was made for.
    struct View {
        glm::vec3 goal, player, eye;
        glm::quat look;
        glm::vec3 lens;  // field of view, near and far planes
        glm::vec2 canvas;
        glm::vec4 margins;
        glm::vec4 playerOnScreen;  // x, y, width, height; -1 when not seen
        bool hasPlayer;
        bool operator==(const View&) const = default;
    };

    bool atEdge_ = false;
    std::optional<View> placedFor_;
    platform::Ref<platform::RectTransform> placed_;
    platform::Ref<platform::Canvas> canvas_;
    platform::Ref<platform::Text> shownOn_;  // the label last written, and its metres
    long shownMetres_ = 0;
    std::string shownText_;
    // The player's visible bounds in its own frame, measured when it changes.
    platform::Ref<platform::Transform> measured_;
    glm::vec3 boundsMin_{0}, boundsMax_{0};
    // The last box on screen and what it was worked out from: a player and
    // a camera that have not moved give the same box without the corners.
    struct OnScreen {
        glm::mat4 toWorld{0}, view{0}, projection{0};
        glm::vec2 size{0};
        bool seen = false;
        platform::Rect rect{};
    };
    std::optional<OnScreen> onScreen_;
};

}  // namespace gameplay
