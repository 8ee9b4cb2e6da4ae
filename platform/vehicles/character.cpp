/*
 * Turns stored requests into the motion, hit zones and clips of a rigid-body character. A driver
 * sets a direction, an amount and latches; PlayerCharacterControl is the one here, fed by keys or
 * TouchControls. In WalkingCharacter, the physics step turns the direction into velocity and uses
 * up the jump latch, while the frame update times punches and holds and then picks a clip. Contact
 * callbacks between steps supply the ground state that the next step reads. The clips are found by
 * name, so the names that AddHumanoidClips registers must match those played here.
 */
#include "platform/vehicles/character.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/input/input.h"
#include "platform/vehicles/vehicle_entry.h"

namespace platform::vehicles {

namespace {
constexpr float kDegToRad = 3.14159265f / 180.0f;

glm::vec3 Flat(const glm::vec3& v) { return glm::vec3(v.x, 0, v.z); }

// While one of these plays, PlayLocomotion leaves the animator alone. A new clip that must not be
// cut short by walking or idling has to be listed here.
bool IsOneShot(const std::string& state) {
    return state == "punch" || state == "throw" || state == "jump" || state == "fall";
}
}  // namespace

// ---- WalkingCharacter ------------------------------------------------------

void WalkingCharacter::Awake() { body_ = GetComponent<Rigidbody>(); }

// The timers survive a disable, so the zones are set again from them: a character disabled halfway
// through a punch gets its punch zones back for the remaining time.
void WalkingCharacter::OnEnable() {
    if (!body_) body_ = GetComponent<Rigidbody>();
    if (body_) {
        // With rotation frozen, contacts cannot tip the capsule over; it turns only through Turn
        // and the facing code in FixedUpdate.
        body_->constraints |= kFreezeRotation;
        // Ground state lasts one step unless a contact is reported again, so a standing body has
        // to stay awake.
        body_->allowSleep = false;
    }
    SetZones(punchTimer_ > 0, holdTimer_ > 0);
}

// Forgets old contacts, so the character counts as airborne after re-enabling until a new contact
// is reported.
void WalkingCharacter::OnDisable() {
    grounded_ = false;
    contactThisStep_ = false;
}

// Only the heading of the direction counts, not its length: (3, 7, 4) is stored as (0.6, 0, 0.8).
// A direction with almost no horizontal part stores amount 0, whatever was asked for, and so
// avoids a division by zero.
void WalkingCharacter::Move(const glm::vec3& worldDirection, float amount) {
    const glm::vec3 flat = Flat(worldDirection);
    const float len = glm::length(flat);
    moveDir_ = len > 1e-5f ? flat / len : glm::vec3(0);
    moveAmount_ = len > 1e-5f ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
}

void WalkingCharacter::Turn(float degrees) {
    // Multiplying from the left turns about the world's up axis, not the character's own.
    const glm::quat q = glm::angleAxis(degrees * kDegToRad, glm::vec3(0, 1, 0)) * transform()->rotation();
    transform()->SetRotation(q);
}

glm::vec3 WalkingCharacter::forward() const { return transform()->forward(); }
glm::vec3 WalkingCharacter::right() const { return transform()->right(); }

float WalkingCharacter::groundSpeed() const { return body_ ? glm::length(Flat(body_->velocity())) : 0.0f; }

void WalkingCharacter::NoteContact(const Collision& c) {
    // A contact counts as ground when its normal is within 60 degrees of straight up (cos 60° =
    // 0.5), so walls and steeper slopes do not allow a jump.
    for (int i = 0; i < c.contactCount; ++i)
        if (c.GetContact(i).normal.y > 0.5f) contactThisStep_ = true;
}

void WalkingCharacter::SetZones(bool punch, bool hold) {
    for (auto& z : punchZones)
        if (Collider* c = z.Get(); c && c->IsEnabled() != punch) c->SetEnabled(punch);
    if (Collider* c = holdZone.Get(); c && c->IsEnabled() != hold) c->SetEnabled(hold);
}

void WalkingCharacter::FixedUpdate() {
    if (!body_) return;
    const float dt = Time::deltaTime();
    // Contacts of the last step decide whether the feet are on something.
    grounded_ = contactThisStep_;
    // Cleared after reading, so that only contacts reported from now on count for the next step.
    contactThisStep_ = false;
    airTime_ = grounded_ ? 0.0f : airTime_ + dt;

    glm::vec3 v = body_->velocity();
    // Two straight pieces that meet at half input. With the default speeds, 0.25 gives 0.8 m/s,
    // 0.5 gives 1.6, 0.75 gives 3.3 and 1 gives 5.
    const float speed = moveAmount_ <= 0.5f ? walkSpeed * (moveAmount_ / 0.5f)
                                            : walkSpeed + (runSpeed - walkSpeed) * (moveAmount_ - 0.5f) / 0.5f;
    const glm::vec3 want = moveDir_ * speed;
    glm::vec3 dv = want - Flat(v);
    // Caps the change of horizontal velocity per step; y is left to gravity and jumps. With a step
    // of 0.02 s the default is 0.5 m/s on the ground and 0.15 in the air.
    const float maxDv = acceleration * dt * (grounded_ ? 1.0f : 0.3f);
    const float len = glm::length(dv);
    if (len > maxDv) dv *= maxDv / len;
    v += dv;
    // A jump requested in the air stays latched and happens on the first grounded step.
    if (jumpLatch && grounded_) {
        v.y = jumpSpeed;
        jumpLatch = false;
        grounded_ = false;
        if (Animator* a = animator.Get()) a->Play("jump");
    }
    body_->SetVelocity(v);

    if (faceMoveDirection && moveAmount_ > 0) {
        const glm::vec3 f = Flat(transform()->forward());
        if (glm::length(f) > 1e-4f) {
            const float current = std::atan2(f.x, f.z);
            const float target = std::atan2(moveDir_.x, moveDir_.z);
            // Wraps the difference to the shorter way round: from 170 to -170 degrees it is 20,
            // not -340. The clamp below then keeps the turn from overshooting the target.
            float delta = std::remainder(target - current, 2.0f * 3.14159265f);
            const float step = turnSpeed * kDegToRad * dt;
            delta = std::clamp(delta, -step, step);
            body_->MoveRotation(glm::angleAxis(current + delta, glm::vec3(0, 1, 0)));
        }
    }
}

void WalkingCharacter::Update() {
    const float dt = Time::deltaTime();
    // Zones are switched only when an action starts or ends, so that game
    // code may switch a zone off mid-punch (a counted strike) and keep it off.
    if (punchLatch && punchTimer_ <= 0) {
        punchTimer_ = punchDuration;
        SetZones(true, holdTimer_ > 0);
        if (Animator* a = animator.Get()) a->Play("punch");
    }
    // Hold and catch share one timer and one zone, so the end of either clears both latches.
    if ((holdLatch || catchLatch) && holdTimer_ <= 0) {
        holdTimer_ = holdDuration;
        if (Collider* c = holdZone.Get()) c->SetEnabled(true);
    }
    if (punchTimer_ > 0) {
        punchTimer_ -= dt;
        if (punchTimer_ <= 0) {
            punchLatch = false;
            for (auto& z : punchZones)
                if (Collider* c = z.Get()) c->SetEnabled(false);
        }
    }
    if (holdTimer_ > 0) {
        holdTimer_ -= dt;
        if (holdTimer_ <= 0) {
            holdLatch = catchLatch = false;
            if (Collider* c = holdZone.Get()) c->SetEnabled(false);
        }
    }
    PlayLocomotion();
}

void WalkingCharacter::PlayLocomotion() {
    Animator* a = animator.Get();
    if (!a) return;
    const std::string& state = a->currentState();
    if (IsOneShot(state) && a->IsPlaying()) return;
    std::string want = "idle";
    // The 0.3 s grace keeps short losses of contact, as on a bump, from showing the jump clip.
    if (!grounded_ && airTime_ > 0.3f) want = "jump";
    else if (groundSpeed() > walkSpeed + 0.5f) want = "run";
    else if (groundSpeed() > 0.3f) want = "walk";
    if (state != want) a->Play(want);
}

// ---- PlayerCharacterControl ------------------------------------------------

void PlayerCharacterControl::Update() {
    auto* ch = GetComponent<WalkingCharacter>();
    if (!ch) return;
    const bool touch = TouchControls::controlMode == ControlMode::touch;
    // Moves a request over only when the latch is free. A second tap during a punch therefore
    // stays in TouchControls and is taken after the first punch has ended.
    auto take = [](bool& request, bool& latch) {
        if (!latch && request) {
            latch = true;
            request = false;
        }
    };
    if (touch) {
        take(TouchControls::jump, ch->jumpLatch);
        take(TouchControls::Punching, ch->punchLatch);
    } else {
        // Key presses are read per frame because a frame may hold no physics step, or several, so
        // a press could be missed or seen twice there.
        if (Input::GetKeyDown(KeyCode::Space)) ch->jumpLatch = true;
        if (Input::GetKeyDown(KeyCode::F)) ch->punchLatch = true;
    }
    take(TouchControls::hold, ch->holdLatch);
    take(TouchControls::Catching, ch->catchLatch);
}

void PlayerCharacterControl::FixedUpdate() {
    auto* ch = GetComponent<WalkingCharacter>();
    if (!ch) return;
    const bool touch = TouchControls::controlMode == ControlMode::touch;
    float walk = 0, steer = 0;
    if (touch) {
        walk = TouchControls::Throttle();
        steer = TouchControls::steerAmount;
    } else {
        const bool up = Input::GetKey(KeyCode::W) || Input::GetKey(KeyCode::UpArrow);
        const bool down = Input::GetKey(KeyCode::S) || Input::GetKey(KeyCode::DownArrow);
        const bool left = Input::GetKey(KeyCode::A) || Input::GetKey(KeyCode::LeftArrow);
        const bool right = Input::GetKey(KeyCode::D) || Input::GetKey(KeyCode::RightArrow);
        walk = (up ? 1.0f : 0.0f) - (down ? 1.0f : 0.0f);
        steer = (right ? 1.0f : 0.0f) - (left ? 1.0f : 0.0f);
    }
    // Walking backwards would otherwise swing the character round to face its move direction.
    ch->faceMoveDirection = false;
    // Turning comes first, so that forward() below already gives the new heading.
    if (steer != 0) ch->Turn(std::clamp(steer, -1.0f, 1.0f) * turnRate * Time::deltaTime());
    const float amount = std::clamp(std::abs(walk), 0.0f, 1.0f);
    // Called at zero input too, since Move keeps the last motion until it is changed.
    ch->Move(ch->forward() * (walk < 0 ? -1.0f : 1.0f), amount);
}

void PlayerCharacterControl::OnTriggerEnter(Collider* other) {
    if (other->CompareTag("HandleTrigger"))
        if (VehicleEntry* e = entry.Get()) e->DoorZoneEntered(other);
}

void PlayerCharacterControl::OnTriggerExit(Collider* other) {
    if (other->CompareTag("HandleTrigger"))
        if (VehicleEntry* e = entry.Get()) e->DoorZoneExited(other);
}

// ---- humanoid clips ---------------------------------------------------------

void AddHumanoidClips(Animator& animator, const HumanoidRig& rig) {
    // Holds the rig by value, so the clips do not depend on the caller's copy. Each call replaces
    // the limbs' whole local rotation with one about x; absent limbs are skipped.
    auto pose = [rig](float armL, float armR, float legL, float legR, float lean) {
        auto set = [](const Ref<Transform>& t, float degrees) {
            if (Transform* x = t.Get()) x->SetLocalRotation(glm::angleAxis(degrees * kDegToRad, glm::vec3(1, 0, 0)));
        };
        set(rig.armL, armL);
        set(rig.armR, armR);
        set(rig.legL, legL);
        set(rig.legR, legR);
        set(rig.chest, lean);
    };
    // Each arm swings against the leg on its own side. The rate is in cycles per second and must
    // fit whole cycles into the clip's length, or the loop jerks: run has 1 / 0.6 over 0.6 s,
    // exactly one.
    auto swing = [pose](float amplitude, float rate, float lean) {
        return [pose, amplitude, rate, lean](GameObject&, float t) {
            const float s = std::sin(t * rate * 2.0f * 3.14159265f) * amplitude;
            pose(-s, s, s, -s, lean);
        };
    };
    animator.AddClip({"idle", 2.0f, true, [pose](GameObject&, float t) {
                          const float s = std::sin(t * 3.14159265f) * 3.0f;
                          pose(s, -s, 0, 0, 0);
                      }});
    animator.AddClip({"walk", 1.0f, true, swing(30, 1.0f, 3)});
    animator.AddClip({"run", 0.6f, true, swing(50, 1.0f / 0.6f, 12)});
    animator.AddClip({"jump", 0.6f, false, [pose](GameObject&, float) { pose(-150, -150, -30, 20, 0); }});
    // The arm goes out and back: k is 0 at the start, 1 at 0.175 s (arm at -90, chest at 10
    // degrees) and 0 again at the end.
    animator.AddClip({"punch", 0.35f, false, [pose](GameObject&, float t) {
                          const float k = std::sin(std::min(t / 0.35f, 1.0f) * 3.14159265f);
                          pose(-20, -90 * k, 0, 0, 10 * k);
                      }});
    // The right arm sweeps from -170 to 30 degrees while the chest goes from -10 to 15.
    animator.AddClip({"throw", 0.6f, false, [pose](GameObject&, float t) {
                          const float k = std::min(t / 0.6f, 1.0f);
                          pose(-30, -170 + 200 * k, 0, 0, -10 + 25 * k);
                      }});
    animator.AddClip({"fall", 0.5f, false, [pose](GameObject&, float) { pose(-90, -90, 0, 0, 0); }});
}

}  // namespace platform::vehicles
