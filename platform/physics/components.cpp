// The physics components' own methods; the simulation is in physics_world.cpp.
#include <algorithm>
#include <atomic>

#include <BulletDynamics/ConstraintSolver/btConeTwistConstraint.h>

#include "platform/core/game_object.h"
#include "platform/physics/physics_internal.h"

namespace platform {

using namespace detail;
using bt::ToBt;
using bt::ToGlm;

// ---- Collider --------------------------------------------------------------

namespace detail {

namespace {
// One counter serves every world. Relaxed order is enough to keep the count exact, but it
// publishes nothing else: a thread that sees a new count is not thereby sure to see the setting's
// new value.
std::atomic<uint64_t> g_colliderEdits{0};
}

uint64_t ColliderEdits() { return g_colliderEdits.load(std::memory_order_relaxed); }
void CountColliderEdit() { g_colliderEdits.fetch_add(1, std::memory_order_relaxed); }

}  // namespace detail

Collider::~Collider() {
    // A collider destroyed while still registered must leave here, or the world's record would
    // keep a dangling pointer to it.
    if (proxy_) proxy_->world->RemoveCollider(this);
}

void Collider::OnEnable() {
    // With no current world the collider stays without a proxy, and bounds() and
    // attachedRigidbody() take their fallbacks.
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->AddCollider(this);
}

void Collider::OnDisable() {
    // Leaves through the world recorded in the proxy, not PhysicsWorld::Current(), which may be a
    // different one by now.
    if (proxy_) proxy_->world->RemoveCollider(this);
}

Rigidbody* Collider::attachedRigidbody() const { return proxy_ && proxy_->body ? proxy_->body->rb : nullptr; }

// The box is Bullet's for the built shape, so it follows the simulated pose rather than the
// Transform whenever there is an object or body to ask.
Bounds Collider::bounds() const {
    Bounds b;
    if (!proxy_ || !proxy_->shape) {
        // Without a shape the result is a box of zero size at the object's position; `center`
        // plays no part.
        b.min = b.max = transform()->position();
        return b;
    }
    btTransform pose;
    // Static solids and triggers have their own collision object. Other solids are children of
    // their body's compound, so their pose is the body's times the child's. The index is checked
    // because it is -1 outside a compound.
    if (proxy_->object) {
        pose = proxy_->object->getWorldTransform();
    } else if (proxy_->body && proxy_->childIndex >= 0 &&
               proxy_->childIndex < proxy_->body->compound->getNumChildShapes()) {
        pose = proxy_->body->body->getWorldTransform() *
               proxy_->body->compound->getChildTransform(proxy_->childIndex);
    } else {
        // Neither an object nor a valid child to ask, so the pose comes from the Transform;
        // TransformPoint carries the local centre into the world.
        pose = bt::ToBt(transform()->TransformPoint(center), transform()->rotation());
    }
    btVector3 mn, mx;
    proxy_->shape->getAabb(pose, mn, mx);
    b.min = ToGlm(mn);
    b.max = ToGlm(mx);
    return b;
}

glm::vec3 Collider::ClosestPoint(const glm::vec3& point) const {
    const Bounds b = bounds();
    // Clamps to the world-aligned bounds, not to the shape itself: for a sphere of radius 1 at the
    // origin, (2, 2, 0) gives (1, 1, 0). A point inside the bounds comes back unchanged.
    return glm::clamp(point, b.min, b.max);
}

// The first number of a key is the kind of shape (1 box, 2 sphere, 3 capsule, 4 box set), so equal
// settings of different kinds never match. The centre belongs to the key although CreateShape
// leaves it out; the scale does not, and the proxy stores it separately.
Collider::ShapeKey BoxCollider::shapeKey() const {
    return {1, {center.x, center.y, center.z, size.x, size.y, size.z, 0}};
}
std::unique_ptr<btCollisionShape> BoxCollider::CreateShape(const glm::vec3& scale) const {
    // Bullet takes half extents. The absolute value admits mirrored scales, and the floor keeps a
    // flat box from having no thickness: size (2, 0, 1) at scale 1 gives (1, 0.001, 0.5), and then
    // a margin of 0.0005.
    const glm::vec3 half = glm::max(glm::abs(size * scale) * 0.5f, glm::vec3(1e-3f));
    auto shape = std::make_unique<btBoxShape>(ToBt(half));
    // Keep the rounding margin inside thin boxes (pads, walls).
    shape->setMargin(std::min(0.04f, std::min({half.x, half.y, half.z}) * 0.5f));
    return shape;
}

namespace {

// A compound that owns its parts (Bullet's leaves them to the caller).
struct OwningCompound final : btCompoundShape {
    // The base class holds raw pointers to these, so each box is allocated on its own and stays
    // put when the vector grows.
    std::vector<std::unique_ptr<btBoxShape>> parts;
};

}  // namespace

void BoxSetCollider::SetBoxes(std::vector<Box> boxes) {
    boxes_ = std::move(boxes);
    // The key holds no box data, just this number and the box count. Without the increment,
    // swapping in other boxes of the same count would give an unchanged key.
    ++revision_;
    detail::CountColliderEdit();
}

Collider::ShapeKey BoxSetCollider::shapeKey() const {
    return {4, {center.x, center.y, center.z, static_cast<float>(revision_), static_cast<float>(boxes_.size()), 0, 0}};
}

std::unique_ptr<btCollisionShape> BoxSetCollider::CreateShape(const glm::vec3& scale) const {
    // An empty set still yields a shape, one that collides with nothing, so callers get no null.
    if (boxes_.empty()) return std::make_unique<btEmptyShape>();
    auto shape = std::make_unique<OwningCompound>();
    for (const Box& box : boxes_) {
        const glm::vec3 half = glm::max(glm::abs(box.size * scale) * 0.5f, glm::vec3(1e-3f));
        auto part = std::make_unique<btBoxShape>(ToBt(half));
        part->setMargin(std::min(0.04f, std::min({half.x, half.y, half.z}) * 0.5f));
        // The offset keeps the sign of the scale while the extents drop it: on one axis, centre 1
        // and size 2 at scale -3 give a half extent of 3 at -3. The collider's own `center` is not
        // applied here.
        shape->addChildShape(btTransform(btQuaternion::getIdentity(), ToBt(box.center * scale)), part.get());
        shape->parts.push_back(std::move(part));
    }
    return shape;
}

Collider::ShapeKey SphereCollider::shapeKey() const { return {2, {center.x, center.y, center.z, radius, 0, 0, 0}}; }
std::unique_ptr<btCollisionShape> SphereCollider::CreateShape(const glm::vec3& scale) const {
    // A sphere cannot stretch, so the largest axis decides: radius 0.5 at scale (1, 2, 3) becomes
    // 1.5.
    const float s = std::max({scale.x, scale.y, scale.z});
    return std::make_unique<btSphereShape>(std::max(1e-3f, radius * s));
}

Collider::ShapeKey CapsuleCollider::shapeKey() const {
    return {3, {center.x, center.y, center.z, radius, height, static_cast<float>(direction), 0}};
}
std::unique_ptr<btCollisionShape> CapsuleCollider::CreateShape(const glm::vec3& scale) const {
    const int axis = std::clamp<int>(direction, 0, 2);
    const float along = scale[axis];
    const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    const float r = std::max(1e-3f, radius * across);
    // `height` includes both round caps, while Bullet wants the straight part alone: height 2 and
    // radius 0.5 at scale 1 leave 1. A height below the diameter leaves 0, which is a sphere.
    const float cylinder = std::max(0.0f, height * along - 2 * r);
    if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
    if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
    // Bullet's plain capsule stands along Y, the remaining direction.
    return std::make_unique<btCapsuleShape>(r, cylinder);
}

// ---- Rigidbody -------------------------------------------------------------

Rigidbody::~Rigidbody() {
    if (proxy_) proxy_->world->RemoveBody(this);
}

void Rigidbody::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->AddBody(this);
}

void Rigidbody::OnDisable() {
    if (proxy_) proxy_->world->RemoveBody(this);
}

btRigidBody* Rigidbody::bulletBody() const { return proxy_ ? proxy_->body.get() : nullptr; }

glm::vec3 Rigidbody::velocity() const {
    return proxy_ ? ToGlm(proxy_->body->getLinearVelocity()) : pendingVelocity_;
}

// Before the body is registered the value is kept as pending, and velocity() reads it back.
// Kinematic bodies ignore the call.
void Rigidbody::SetVelocity(const glm::vec3& v) {
    if (!proxy_) {
        pendingVelocity_ = v;
        return;
    }
    if (proxy_->kinematic) return;
    proxy_->body->setLinearVelocity(ToBt(v));
    // A sleeping body is not integrated, so without waking it the new velocity would have no
    // effect.
    proxy_->body->activate(true);
}

glm::vec3 Rigidbody::angularVelocity() const {
    return proxy_ ? ToGlm(proxy_->body->getAngularVelocity()) : pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& w) {
    if (!proxy_) {
        pendingAngularVelocity_ = w;
        return;
    }
    if (proxy_->kinematic) return;
    proxy_->body->setAngularVelocity(ToBt(w));
    proxy_->body->activate(true);
}

glm::vec3 Rigidbody::GetPointVelocity(const glm::vec3& worldPoint) const {
    if (!proxy_) return pendingVelocity_;
    const btRigidBody* b = proxy_->body.get();
    // Bullet adds spin cross offset to the linear velocity, with the offset taken from the centre
    // of mass in world axes: spin (0, 0, 2) at offset (1, 0, 0) adds (0, 2, 0).
    return ToGlm(b->getVelocityInLocalPoint(ToBt(worldPoint) - b->getCenterOfMassPosition()));
}

// Accelerations become forces through the mass at the time of the call: mass 2 and acceleration 3
// give force 6. Without a proxy, forces, impulses and velocity changes add up in separate pending
// sums.
void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
    const float m = std::max(mass, 1e-4f);
    if (!proxy_) {
        switch (mode) {
            case ForceMode::Force: pendingForce_ += force; break;
            case ForceMode::Acceleration: pendingForce_ += force * m; break;
            case ForceMode::Impulse: pendingImpulse_ += force; break;
            case ForceMode::VelocityChange: pendingVelocity_ += force; break;
        }
        return;
    }
    if (proxy_->kinematic) return;
    btRigidBody* b = proxy_->body.get();
    switch (mode) {
        case ForceMode::Force: b->applyCentralForce(ToBt(force)); break;
        case ForceMode::Acceleration: b->applyCentralForce(ToBt(force * m)); break;
        case ForceMode::Impulse: b->applyCentralImpulse(ToBt(force)); break;
        // setLinearVelocity does not apply the linear factor as Bullet's force and impulse calls
        // do, so it is multiplied in here to keep locked axes still.
        case ForceMode::VelocityChange: b->setLinearVelocity(b->getLinearVelocity() + ToBt(force) * b->getLinearFactor()); break;
    }
    b->activate(true);
}

void Rigidbody::AddRelativeForce(const glm::vec3& force, ForceMode mode) { AddForce(rotation() * force, mode); }

void Rigidbody::AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode) {
    // The lever arm needs a Bullet body. Without one the push is kept as a central force, and for
    // a kinematic body AddForce drops it.
    if (!proxy_ || proxy_->kinematic) {
        AddForce(force, mode);
        return;
    }
    btRigidBody* b = proxy_->body.get();
    const btVector3 rel = ToBt(worldPoint) - b->getCenterOfMassPosition();
    const float m = std::max(mass, 1e-4f);
    switch (mode) {
        case ForceMode::Force: b->applyForce(ToBt(force), rel); break;
        case ForceMode::Acceleration: b->applyForce(ToBt(force * m), rel); break;
        case ForceMode::Impulse: b->applyImpulse(ToBt(force), rel); break;
        // An impulse of mass times the change gives that change at the centre of mass, plus the
        // spin due to the offset.
        case ForceMode::VelocityChange: b->applyImpulse(ToBt(force * m), rel); break;
    }
    b->activate(true);
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
    if (!proxy_) {
        switch (mode) {
            case ForceMode::Force:
            case ForceMode::Acceleration: pendingTorque_ += torque; break;
            case ForceMode::Impulse: pendingTorqueImpulse_ += torque; break;
            case ForceMode::VelocityChange: pendingAngularVelocity_ += torque; break;
        }
        return;
    }
    if (proxy_->kinematic) return;
    btRigidBody* b = proxy_->body.get();
    switch (mode) {
        case ForceMode::Force: b->applyTorque(ToBt(torque)); break;
        case ForceMode::Acceleration: {
            // Torque that gives this angular acceleration about the body's inertia.
            const btMatrix3x3& invI = b->getInvInertiaTensorWorld();
            const btScalar det = invI.determinant();
            // Torque is inertia times angular acceleration, and the inertia is the inverse of this
            // matrix. An axis that cannot turn has zero inverse inertia, which makes the matrix
            // singular, so no torque is applied then.
            if (std::abs(det) > 1e-12f) b->applyTorque(invI.inverse() * ToBt(torque));
            break;
        }
        case ForceMode::Impulse: b->applyTorqueImpulse(ToBt(torque)); break;
        case ForceMode::VelocityChange:
            b->setAngularVelocity(b->getAngularVelocity() + ToBt(torque) * b->getAngularFactor());
            break;
    }
    b->activate(true);
}

void Rigidbody::AddRelativeTorque(const glm::vec3& torque, ForceMode mode) { AddTorque(rotation() * torque, mode); }

void Rigidbody::MovePosition(const glm::vec3& p) {
    if (!proxy_) {
        hasPendingMove_ = true;
        pendingMovePosition_ = p;
        return;
    }
    // Just records the target; position() keeps reporting the current pose, and a second call
    // before the target is used replaces the first.
    proxy_->hasMove = true;
    proxy_->movePos = p;
}

void Rigidbody::MoveRotation(const glm::quat& q) {
    if (!proxy_) {
        hasPendingRotation_ = true;
        pendingMoveRotation_ = glm::normalize(q);
        return;
    }
    proxy_->hasMoveRot = true;
    proxy_->moveRot = glm::normalize(q);
}

glm::vec3 Rigidbody::position() const {
    if (!proxy_) return transform()->position();
    const btTransform& f = proxy_->body->getWorldTransform();
    // Asked for every body by every AI driver each step: skip the rotation
    // when the centre of mass is the origin, and never build a quaternion.
    if (proxy_->com == glm::vec3(0.0f)) return ToGlm(f.getOrigin());
    // Undoes BodyProxy::BodyFrame, which puts the Bullet origin at position + rotation * com. With
    // com (0, 1, 0), no rotation and origin (0, 5, 0), the object is at (0, 4, 0).
    return ToGlm(f.getOrigin() - f.getBasis() * ToBt(proxy_->com));
}

glm::quat Rigidbody::rotation() const {
    if (!proxy_) return transform()->rotation();
    // The body frame is shifted from the object's but not turned, so its rotation needs no
    // correction for the centre of mass.
    return glm::normalize(ToGlm(proxy_->body->getWorldTransform().getRotation()));
}

bool Rigidbody::IsSleeping() const { return proxy_ && proxy_->body->getActivationState() == ISLAND_SLEEPING; }

void Rigidbody::WakeUp() {
    if (proxy_) proxy_->body->activate(true);
}

void Rigidbody::Sleep() {
    if (!proxy_ || proxy_->kinematic || !allowSleep) return;
    // Velocities are cleared first so that the body does not resume its old motion when something
    // wakes it.
    proxy_->body->setLinearVelocity(btVector3(0, 0, 0));
    proxy_->body->setAngularVelocity(btVector3(0, 0, 0));
    proxy_->body->setActivationState(ISLAND_SLEEPING);
}

// ---- Joints ----------------------------------------------------------------

Joint::~Joint() {
    if (proxy_) proxy_->world->RemoveJoint(this);
}

void Joint::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->AddJoint(this);
}

void Joint::OnDisable() {
    if (proxy_) proxy_->world->RemoveJoint(this);
}

btTypedConstraint* BallJoint::CreateConstraint(btRigidBody& a, btRigidBody* b, const glm::vec3& worldPivot,
                                               const glm::vec3&) const {
    const btVector3 pivot = ToBt(worldPivot);
    // Pivots are stored relative to each body's centre of mass frame: a body at (0, 2, 0) without
    // rotation and a pivot at (0, 3, 0) give (0, 1, 0).
    const btVector3 inA = a.getWorldTransform().inverse() * pivot;
    if (!b) return new btPoint2PointConstraint(a, inA);
    return new btPoint2PointConstraint(a, *b, inA, b->getWorldTransform().inverse() * pivot);
}

btTypedConstraint* CharacterJoint::CreateConstraint(btRigidBody& a, btRigidBody* b, const glm::vec3& worldPivot,
                                                    const glm::vec3& worldAxis) const {
    // Bullet twists about the frame's X axis.
    const btQuaternion turn = shortestArcQuat(btVector3(1, 0, 0), ToBt(worldAxis));
    const btTransform frame(turn, ToBt(worldPivot));
    const btTransform inA = a.getWorldTransform().inverse() * frame;
    btConeTwistConstraint* c = nullptr;
    // Both bodies get the same world frame, so twist and swing start at zero and the limits are
    // measured from the pose at creation.
    if (b) c = new btConeTwistConstraint(a, *b, inA, b->getWorldTransform().inverse() * frame);
    else c = new btConeTwistConstraint(a, inA);
    const float toRad = 3.14159265f / 180.0f;
    // Bullet takes radians, the two swings before the twist; each limit applies to either side of
    // the start pose, so 45 degrees becomes about ±0.785.
    c->setLimit(swing1Limit * toRad, swing2Limit * toRad, twistLimit * toRad);
    return c;
}

}  // namespace platform
