#pragma once
// The camera that follows the player: behind and above the vehicle it
// drives, or over the shoulder of the character on foot, with switchable
// views.
//
// Framing scales with what it follows: distances are given in metres plus
// multiples of the target's length (the bounds of its visible model), and
// the pitch is chosen so that the target's centre sits at `screenHeight` of
// the picture, so a car and an 18 m bus both sit in the lower third with
// the road ahead above them.
//
// The camera never ends inside a wall or a pole, nor looks into one: each
// frame it sweeps a sphere from the target's top towards where the view
// wants it and stops in front of the first solid thing (static colliders,
// plus vehicles while on foot; never the target itself, triggers or
// people). The sphere is large enough to hold the near plane of the
// widest picture, so no corner of the picture reaches past it. It moves in
// at once when something comes between and eases back out when the way is
// clear. It asks the physics only about what stands near it: the solid
// colliders around its target, gathered again when the target has moved
// on or after half a second.
//
// On foot the view keeps to the open side: when a wall or a parked vehicle
// stands close beside the walker, the camera steps to the other side,
// `footClearance` metres from it where there is room, and turns part of the
// way back so that the walker stays off the edge of the picture.
//
// The overhead view looks steeply down from high above and behind, with
// the target below the middle of the picture, so that the road ahead
// shows clear of the banner at the top.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/physics/collider.h"

namespace platform::vehicles {

/// One switchable view.
struct CameraView {
    enum class Mode { Chase, Driver, Overhead };
    std::string name;
    Mode mode = Mode::Chase;
    /// Chase: metres behind the target's back end, plus a multiple of its
    /// length; and metres above its top, plus a multiple of its length.
    float distance = 5;
    float distancePerLength = 0.85f;
    float height = 2;
    float heightPerLength = 0.62f;
    /// Chase, overhead and on foot: where the target's centre sits in the
    /// picture, 0 at the bottom edge, 1 at the top.
    float screenHeight = 0.31f;
    /// On foot (whatever the mode, except overhead): metres behind the
    /// character, above its feet, and to its right.
    float footDistance = 3.4f;
    float footHeight = 2.1f;
    float footSide = 0.6f;
    /// 1/s: how fast the camera swings round after the target's heading
    /// (0 = at once).
    float follow = 5;
    /// Degrees, vertical.
    float fieldOfView = 60;
};

/// Follows `target` from the view `viewIndex`. Valid indices are 0 to
/// views.size(): the last one, one past the list, is a high overhead view.
class VehicleCamera final : public Behaviour {
public:
    Ref<Transform> target;
    std::vector<CameraView> views;
    int viewIndex = 0;
    /// Metres: the least radius of the swept sphere (it grows to hold the
    /// near plane).
    float collisionRadius = 0.35f;
    /// Width over height of the widest picture the near plane is kept clear
    /// for (21:9).
    float widestAspect = 2.4f;
    /// 1/s: how fast the camera eases back out once the way is clear.
    float releaseRate = 1.5f;
    /// On foot, metres: how far the camera keeps from a wall or a vehicle
    /// beside the walker, and how far to the side it may step for that.
    float footClearance = 2.5f;
    float footSideLimit = 2.0f;

    VehicleCamera();
    /// Chase, high chase and driver's eye, in this order.
    static std::vector<CameraView> DefaultViews();
    /// The view of index views.size().
    static CameraView OverheadView();
    /// The view in use (the overhead one for index views.size()).
    CameraView currentView() const;
    void NextView();
    /// Places the camera on its view at once (no swing, no easing out).
    void Snap();
    void LateUpdate() override;

    /// Where the camera wants to be this frame before the sweep, and what it
    /// sweeps from; for tests.
    glm::vec3 desiredPosition() const { return desired_; }
    glm::vec3 pivot() const { return pivot_; }

private:
    struct Frame {
        glm::vec3 min{-0.5f}, max{0.5f};  // target's visible bounds in its own frame
        bool vehicle = false;
        Ref<Transform> driverEye;
    };
    void Place(float dt, bool snap);
    void Measure(Transform* t);
    /// Keeps candidates_ covering the box from `lo` to `hi`.
    void Gather(const glm::vec3& lo, const glm::vec3& hi);
    /// How far the centre of a sphere of `radius` gets from `from` towards
    /// `to` before it touches something solid (with `standingOnly`, moving
    /// vehicles are not).
    float Clear(const glm::vec3& from, const glm::vec3& to, float radius, bool standingOnly) const;
    float Clear(const glm::vec3& from, const glm::vec3& to, float radius, bool standingOnly,
                const std::vector<Ref<Collider>>& among) const;
    /// On foot: the camera's offset to the walker's right that keeps it
    /// clear of what stands beside the walker.
    float FootSide(const CameraView& view, const glm::quat& q, float radius) const;
    /// On foot: moves the pivot out from what the walker brushes; returns
    /// the room left round it (at most `radius`).
    float Unsqueeze(const glm::quat& q, float radius);

    Ref<Transform> measured_;
    Frame frame_;
    float measuredAt_ = -1;
    float yaw_ = 0;
    float distance_ = -1;
    float side_ = 0;
    int lastIndex_ = -1;
    glm::vec3 desired_{0}, pivot_{0};
    std::vector<Ref<Collider>> candidates_, nearby_;
    glm::vec3 gatheredMin_{0}, gatheredMax_{-1};
    double gatheredAt_ = -1;
};

}  // namespace platform::vehicles
