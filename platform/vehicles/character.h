#pragma once
// The walking character: a dynamic capsule (Rigidbody with frozen rotation
// and a CapsuleCollider on the same object, origin at the feet) moved by
// setting its velocity each physics step. The player and the pedestrians
// share it; PlayerCharacterControl and NavAgent are its drivers.
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "platform/vehicles/controls.h"

namespace platform::vehicles {

class VehicleEntry;

class WalkingCharacter : public Behaviour {
public:
    /// m/s at full move input, and when walking (half input and below).
    float runSpeed = 5.0f;
    float walkSpeed = 1.6f;
    /// Horizontal m/s² toward the wanted velocity on the ground (a third in the air).
    float acceleration = 25.0f;
    /// Degrees per second the character turns to face its move direction.
    float turnSpeed = 540.0f;
    /// m/s upward at take-off.
    float jumpSpeed = 5.0f;

    /// Switched on for `punchDuration` seconds by a punch (punch and hit zones).
    std::vector<Ref<Collider>> punchZones;
    float punchDuration = 0.35f;
    /// Switched on for `holdDuration` seconds by a hold or catch.
    Ref<Collider> holdZone;
    float holdDuration = 0.5f;
    /// Plays "idle", "walk", "run", "jump", "punch"; game code may play others
    /// ("throw") by name, and locomotion waits until such a clip ends.
    Ref<Animator> animator;

    // The character's own latches for the one-shot actions: set by a driver,
    // cleared by the character once the action is done.
    bool jumpLatch = false;
    bool punchLatch = false;
    bool holdLatch = false;
    bool catchLatch = false;

    /// Wanted motion: a world direction (height ignored) and 0..1 of run speed.
    /// Kept until changed.
    void Move(const glm::vec3& worldDirection, float amount);
    void Stop() { Move(glm::vec3(0), 0); }
    /// Turns by `degrees` about the up axis now (positive turns right).
    void Turn(float degrees);
    /// Faces its move direction while moving (off for tank-style driving).
    bool faceMoveDirection = true;

    glm::vec3 forward() const;
    glm::vec3 right() const;
    bool isGrounded() const { return grounded_; }
    /// Metres per second over the ground.
    float groundSpeed() const;
    Rigidbody* body() const { return body_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void Update() override;
    void OnCollisionEnter(const Collision& c) override { NoteContact(c); }
    void OnCollisionStay(const Collision& c) override { NoteContact(c); }

private:
    void NoteContact(const Collision& c);
    void SetZones(bool punch, bool hold);
    void PlayLocomotion();
    Rigidbody* body_ = nullptr;
    glm::vec3 moveDir_{0};
    float moveAmount_ = 0;
    bool grounded_ = false;
    bool contactThisStep_ = false;
    float punchTimer_ = 0;
    float holdTimer_ = 0;
    float airTime_ = 0;
};

/// The player's hands on the walking character. Each frame it takes the
/// one-shot requests of TouchControls (jump and punch in touch mode only,
/// hold and catch in both) into the character's latches; each physics step
/// it moves it: touch mode walks with the throttle and turns with the
/// steering; simple mode uses W/S (or arrows) to walk, A/D to turn, Space to
/// jump, F to punch. Walking and turning go with the body's steps, so a
/// held control turns the character as far at any frame rate.
/// It also reports door zones (colliders tagged "HandleTrigger") to `entry`.
class PlayerCharacterControl final : public Behaviour {
public:
    Ref<VehicleEntry> entry;
    /// Degrees per second at full steering.
    float turnRate = 150;

    void Update() override;
    void FixedUpdate() override;
    void OnTriggerEnter(Collider* other) override;
    void OnTriggerExit(Collider* other) override;
};

/// A named set of limb transforms that the humanoid clips pose.
struct HumanoidRig {
    Ref<Transform> hips, chest, head, armL, armR, legL, legR;
};

/// Adds "idle", "walk", "run", "jump", "punch", "throw" and "fall" clips that
/// swing the rig's limbs about their joints.
void AddHumanoidClips(Animator& animator, const HumanoidRig& rig);

}  // namespace platform::vehicles
