#pragma once
// A body simulated by the physics world. Its shape is made of the solid
// colliders on its object and on children that have no Rigidbody of their
// own. Units: kilograms, metres, seconds; angular values in radians.
//
// The public fields are read at every physics step, so setting
// `isKinematic` or `mass` from game code takes effect at the next step.
// Velocities set or forces added before the body is in a world (disabled,
// or on an object not yet woken) are kept and applied when it enters one.
//
// Dynamic bodies write their pose to the Transform after every step; setting
// the Transform of a dynamic body by code teleports it (its velocity stays).
// Kinematic bodies follow their Transform (or MovePosition) and push dynamic
// bodies with the velocity that movement implies; a jump of more than
// `kinematicTeleportDistance` in one step is a teleport instead.
//
// Disabling the Rigidbody takes the body out of the simulation (its
// colliders then belong to the next body up, or are static); its velocity
// is kept for when it is enabled again.
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/component.h"

class btRigidBody;

namespace platform {

namespace detail {
struct BodyProxy;
}

enum class ForceMode {
    Force,           // newtons, over the step
    Acceleration,    // m/s², over the step, mass ignored
    Impulse,         // newton-seconds, at once
    VelocityChange,  // m/s, at once, mass ignored
};

/// Freezes motion along or about world axes; combine with |.
enum RigidbodyConstraints : uint32_t {
    kConstraintsNone = 0,
    kFreezePositionX = 1 << 1,
    kFreezePositionY = 1 << 2,
    kFreezePositionZ = 1 << 3,
    kFreezeRotationX = 1 << 4,
    kFreezeRotationY = 1 << 5,
    kFreezeRotationZ = 1 << 6,
    kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
    kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
    kFreezeAll = kFreezePosition | kFreezeRotation,
};

enum class CollisionDetectionMode {
    Discrete,
    /// Swept tests against fast motion (thrown bodies); costs more.
    Continuous,
};

class Rigidbody final : public Behaviour {
public:
    ~Rigidbody() override;

    /// Kilograms; must be above 0 for a dynamic body.
    float mass = 1;
    /// Linear and angular damping per second (0 = none).
    float drag = 0;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    uint32_t constraints = kConstraintsNone;
    /// Local offset of the centre of mass from the object's origin, metres.
    glm::vec3 centerOfMass{0};
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;
    /// A resting body may stop being simulated until something touches it.
    bool allowSleep = true;
    /// Metres per step above which a kinematic body's move is a teleport.
    float kinematicTeleportDistance = 1.0f;

    /// m/s, world frame.
    glm::vec3 velocity() const;
    void SetVelocity(const glm::vec3& v);
    /// rad/s, world frame.
    glm::vec3 angularVelocity() const;
    void SetAngularVelocity(const glm::vec3& w);
    /// Length of velocity(), m/s.
    float speed() const { return glm::length(velocity()); }
    /// World velocity of a point moving with the body, m/s.
    glm::vec3 GetPointVelocity(const glm::vec3& worldPoint) const;

    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    /// Force in the body's local frame.
    void AddRelativeForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode = ForceMode::Force);
    /// Torque in N·m (or the angular equivalents for the other modes), world frame.
    void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);

    /// Moves the body to `position` during the next step (kinematic bodies
    /// sweep there and push what they meet; dynamic ones are placed).
    void MovePosition(const glm::vec3& position);
    void MoveRotation(const glm::quat& rotation);
    /// The body's pose as simulated (the Transform's when not simulated).
    glm::vec3 position() const;
    glm::quat rotation() const;

    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    void OnEnable() override;
    void OnDisable() override;

    /// Simulated by a world now.
    bool isSimulated() const { return proxy_ != nullptr; }
    /// The Bullet body while simulated (same object until the Rigidbody is
    /// disabled), else nullptr; for modules that attach Bullet actions.
    btRigidBody* bulletBody() const;

private:
    friend class PhysicsWorld;
    friend struct detail::BodyProxy;
    detail::BodyProxy* proxy_ = nullptr;
    // Kept until the body is in a world.
    glm::vec3 pendingVelocity_{0};
    glm::vec3 pendingAngularVelocity_{0};
    glm::vec3 pendingForce_{0};
    glm::vec3 pendingImpulse_{0};
    glm::vec3 pendingTorque_{0};
    glm::vec3 pendingTorqueImpulse_{0};
    bool hasPendingMove_ = false;
    bool hasPendingRotation_ = false;
    glm::vec3 pendingMovePosition_{0};
    glm::quat pendingMoveRotation_{1, 0, 0, 0};
};

}  // namespace platform
