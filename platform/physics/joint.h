#pragma once
// Joints between two Rigidbodies, for ragdolls. A joint sits on an object
// that has a Rigidbody and ties it to `connectedBody` (or to the world when
// that is empty). It exists in the simulation while it and both bodies are
// enabled; it is built at the next step with the bodies' poses of that
// moment, so the anchors are where the bodies stand when the joint forms.
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/object.h"

class btTypedConstraint;
class btRigidBody;

namespace platform {

class Rigidbody;
class PhysicsWorld;
namespace detail {
struct JointProxy;
}

class Joint : public Behaviour {
public:
    ~Joint() override;

    Ref<Rigidbody> connectedBody;
    /// Pivot in this object's local frame, metres.
    glm::vec3 anchor{0};
    /// Bodies joined by a joint do not collide with each other unless set.
    bool enableCollision = false;

    void OnEnable() override;
    void OnDisable() override;

    /// Makes the Bullet constraint between `a` (this body) and `b` (null for
    /// the world), both frames in world space. Owned by the caller.
    virtual btTypedConstraint* CreateConstraint(btRigidBody& a, btRigidBody* b, const glm::vec3& worldPivot,
                                                const glm::vec3& worldAxis) const = 0;
    /// Twist axis in this object's local frame.
    glm::vec3 axis{1, 0, 0};

private:
    friend class PhysicsWorld;
    detail::JointProxy* proxy_ = nullptr;
};

/// A ball-and-socket joint: the anchors stay together, rotation is free.
class BallJoint final : public Joint {
public:
    btTypedConstraint* CreateConstraint(btRigidBody& a, btRigidBody* b, const glm::vec3& worldPivot,
                                        const glm::vec3& worldAxis) const override;
};

/// A limb joint: twist about `axis` within ±twistLimit and swing away from
/// it within the two swing limits. Degrees.
class CharacterJoint final : public Joint {
public:
    float twistLimit = 20;
    float swing1Limit = 45;
    float swing2Limit = 45;
    btTypedConstraint* CreateConstraint(btRigidBody& a, btRigidBody* b, const glm::vec3& worldPivot,
                                        const glm::vec3& worldAxis) const override;
};

}  // namespace platform
