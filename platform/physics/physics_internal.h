#pragma once
// The world's records of what it simulates; private to the physics module.
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/bullet_convert.h"
#include "platform/physics/physics_world.h"

namespace platform::detail {

struct BodyProxy;

/// What btCollisionObject::getUserIndex() says the user pointer is.
enum ObjectKind : int { kKindCollider = 1, kKindBody = 2 };

/// Broadphase groups: which kinds of object are ever paired.
enum Group : int {
    kGroupStatic = 1 << 0,
    kGroupStaticTrigger = 1 << 1,
    kGroupDynamic = 1 << 2,
    kGroupKinematic = 1 << 3,
    kGroupBodyTrigger = 1 << 4,
    kGroupAll = 0x1f,
};
int MaskOf(int group);

struct ColliderProxy {
    PhysicsWorld* world = nullptr;
    Collider* collider = nullptr;
    const Transform* transform = nullptr;  // the collider's, fixed for its life
    Ref<Collider> ref;
    BodyProxy* body = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    /// Own collision object: static solids and all triggers.
    std::unique_ptr<btCollisionObject> object;
    Collider::ShapeKey key;
    glm::vec3 scale{1};
    bool trigger = false;
    float friction = 0.5f, bounciness = 0;
    int childIndex = -1;  // in the body's compound, solids only
    int group = 0;
    size_t index = 0;     // in the world's collider list
    btTransform lastPose; // of `object`, for static triggers
};

struct JointProxy {
    PhysicsWorld* world = nullptr;
    Joint* joint = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    BodyProxy* a = nullptr;
    BodyProxy* b = nullptr;
    size_t index = 0;
};

struct BodyProxy {
    PhysicsWorld* world = nullptr;
    Rigidbody* rb = nullptr;
    Transform* transform = nullptr;  // the Rigidbody's, fixed for its life
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ColliderProxy*> solids;
    std::vector<ColliderProxy*> triggers;
    std::vector<JointProxy*> joints;
    bool shapeDirty = true;
    bool inWorld = false;
    int group = 0;
    // Settings as last applied to Bullet.
    float mass = -1;
    bool kinematic = false;
    bool gravity = true;
    float drag = -1, angularDrag = -1;
    uint32_t constraints = 0xffffffffu;
    glm::vec3 com{0};
    CollisionDetectionMode ccd = CollisionDetectionMode::Discrete;
    bool allowSleep = true;
    bool settingsApplied = false;
    // Pose of the object as last written to (or read from) its Transform.
    glm::vec3 lastPos{0};
    glm::quat lastRot{1, 0, 0, 0};
    glm::vec3 preStepVelocity{0};
    bool hasMove = false, hasMoveRot = false;
    glm::vec3 movePos{0};
    glm::quat moveRot{1, 0, 0, 0};
    int depth = 0;
    size_t index = 0;

    /// Body frame (centre of mass) from the object's pose.
    btTransform BodyFrame(const glm::vec3& objPos, const glm::quat& objRot) const {
        return bt::ToBt(objPos + objRot * com, objRot);
    }
};

}  // namespace platform::detail
