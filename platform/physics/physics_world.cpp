/*
 * Keeps a Bullet world in agreement with the collider, body and joint components of an engine.
 * Each live component gets a proxy; a solid collider under a body becomes a child of that body's
 * compound, while the others get collision objects of their own. Edits are not pushed at once:
 * dirty flags and compared copies let Flush apply them before a step or query. A step then goes in
 * a fixed order: flush, transforms in, simulation, transforms out, events. The collider list and
 * the snapshots run in parallel and must change together.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/core/debug.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics_world_impl.h"

namespace platform {

using namespace detail;
using bt::ToBt;
using bt::ToGlm;

namespace detail {

// By Bullet's usual rule both masks must accept the other group, so a change here needs its
// counterpart. Static leaves out kinematic and kinematic leaves out static, so those never pair,
// while static triggers and kinematic bodies name each other and do.
int MaskOf(int group) {
    switch (group) {
        case kGroupStatic: return kGroupDynamic | kGroupBodyTrigger;
        case kGroupStaticTrigger: return kGroupDynamic | kGroupKinematic | kGroupBodyTrigger;
        case kGroupKinematic: return kGroupDynamic | kGroupStaticTrigger | kGroupBodyTrigger;
        default: return kGroupAll;
    }
}

}  // namespace detail

namespace {

// Being local to the function, the list is built on first use, whatever the order of static
// initialisation.
std::vector<PhysicsWorld*>& Worlds() {
    static std::vector<PhysicsWorld*> worlds;
    return worlds;
}

// Bullet scales velocity by (1 - damping) to the power dt, so this makes it decay as exp(-drag *
// dt). Drag 1 gives about 0.632, leaving 37% of the speed after one second; negative drag counts
// as none.
float DampingFromDrag(float drag) { return std::clamp(1.0f - std::exp(-std::max(0.0f, drag)), 0.0f, 1.0f); }

// Ignores drift below 0.001 units or roughly 0.16 degrees. The absolute value is there because q
// and -q are the same rotation.
bool PoseChanged(const glm::vec3& p, const glm::quat& q, const glm::vec3& lp, const glm::quat& lq) {
    const glm::vec3 d = p - lp;
    if (glm::dot(d, d) > 1e-6f) return true;
    return std::abs(glm::dot(q, lq)) < 0.999999f;
}

// A mirrored scale of -2 counts as 2, so shapes are never built with a negative size.
glm::vec3 AbsScale(const Transform* t) { return glm::abs(t->lossyScale()); }

// Takes the proxy at `i` out of its list, the last one taking its place.
template <class Proxy>
void SwapOut(std::vector<std::unique_ptr<Proxy>>& v, size_t i) {
    // Removing entry 1 of 4 puts entry 3 in its place and corrects that proxy's index to 1. The
    // pop then destroys the removed proxy, so no pointer to it may be used afterwards.
    if (i + 1 != v.size()) {
        std::swap(v[i], v.back());
        v[i]->index = i;
    }
    v.pop_back();
}

}  // namespace

// ---- Impl ------------------------------------------------------------------

BodyProxy* PhysicsWorld::Impl::FindBody(const Collider* c) {
    // The nearest live body wins, starting at the collider's own object. A Rigidbody without a
    // proxy is passed over, so the search goes on to the parents.
    for (Transform* t = c->transform(); t; t = t->parent())
        for (Rigidbody* rb : t->gameObject()->GetComponents<Rigidbody>())
            if (rb->proxy_) return rb->proxy_;
    return nullptr;
}

// Expects a proxy with no object and no place in a body's lists, as a new one or one left by
// UnbuildCollider.
void PhysicsWorld::Impl::BuildCollider(ColliderProxy* p, BodyProxy* body) {
    Collider* c = p->collider;
    p->key = c->shapeKey();
    p->trigger = c->isTrigger;
    p->scale = AbsScale(c->transform());
    p->friction = c->friction;
    p->bounciness = c->bounciness;
    p->shape = c->CreateShape(p->scale);
    p->body = body;
    p->childIndex = -1;
    // A solid on a body gets no object of its own. It only joins the list, and the next compound
    // rebuild gives it a place in the body.
    if (!p->trigger && body) {
        body->solids.push_back(p);
        body->shapeDirty = true;
        p->group = 0;
        return;
    }
    p->object = std::make_unique<btCollisionObject>();
    btCollisionObject* o = p->object.get();
    o->setCollisionShape(p->shape.get());
    o->setUserPointer(p);
    o->setUserIndex(kKindCollider);
    o->setFriction(p->friction);
    o->setRestitution(p->bounciness);
    // Triggers report overlaps without pushing anything. Those on a body are kinematic and kept
    // awake because they travel with it; colliders without a body are static and start asleep.
    int flags = p->trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    if (body) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        o->setActivationState(DISABLE_DEACTIVATION);
        p->group = kGroupBodyTrigger;
        body->triggers.push_back(p);
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        o->setActivationState(ISLAND_SLEEPING);
        p->group = p->trigger ? kGroupStaticTrigger : kGroupStatic;
    }
    o->setCollisionFlags(flags);
    p->lastPose = ShapePose(*c);
    o->setWorldTransform(p->lastPose);
    // Both transforms start equal, so the first placement is not taken for a movement.
    o->setInterpolationWorldTransform(p->lastPose);
    world->addCollisionObject(o, p->group, MaskOf(p->group));
}

// Copies what the edit scan compares into the slot with the collider's index. The trigger list is
// marked stale because the object or the trigger flag may have changed.
void PhysicsWorld::Impl::Snapshot(ColliderProxy* p) {
    ColliderSnapshot& s = snapshots[p->index];
    s.collider = p->collider;
    s.proxy = p;
    s.key = p->key;
    s.friction = p->friction;
    s.bounciness = p->bounciness;
    s.trigger = p->trigger;
    s.ownObject = p->object != nullptr;
    triggersDirty = true;
}

void PhysicsWorld::Impl::UnbuildCollider(ColliderProxy* p) {
    // The world holds a plain pointer, so the object leaves it before being destroyed.
    if (p->object) {
        world->removeCollisionObject(p->object.get());
        p->object.reset();
    }
    if (BodyProxy* b = p->body) {
        // The collider is in at most one of the two lists, and only the loss of a solid changes
        // the compound.
        if (std::erase(b->solids, p) > 0) b->shapeDirty = true;
        std::erase(b->triggers, p);
    }
    p->body = nullptr;
    // A compound may still point at the shape until its body is rebuilt.
    if (p->shape) graveyard.push_back(std::move(p->shape));
}

// Searches for the body again, so this serves a new parent or a removed body as well as a changed
// shape. The index stays the same.
void PhysicsWorld::Impl::RebuildCollider(ColliderProxy* p) {
    UnbuildCollider(p);
    BuildCollider(p, FindBody(p->collider));
    Snapshot(p);
}

void PhysicsWorld::Impl::ReattachSubtree(GameObject* root) {
    for (Collider* c : root->GetComponentsInChildren<Collider>(false)) {
        ColliderProxy* p = c->proxy_;
        if (!p || p->world != self) continue;
        // Only colliders whose nearest body has changed are rebuilt. One below a nested body keeps
        // that body.
        if (FindBody(c) != p->body) RebuildCollider(p);
    }
}

void PhysicsWorld::Impl::AddToWorld(BodyProxy* bp) {
    if (bp->inWorld) return;
    const bool kinematic = bp->kinematic;
    // Bullet takes group and mask when the body is added, so a change of kind means taking it out
    // and adding it again.
    bp->group = kinematic ? kGroupKinematic : kGroupDynamic;
    world->addRigidBody(bp->body.get(), bp->group, MaskOf(bp->group));
    bp->inWorld = true;
    // A plain setActivationState does not lift DISABLE_DEACTIVATION, hence the forced call. A
    // kinematic body must stay awake to follow its transform.
    if (kinematic || !bp->allowSleep) bp->body->forceActivationState(DISABLE_DEACTIVATION);
    else bp->body->forceActivationState(ACTIVE_TAG);
    // Adding a body can make Bullet give it the world's gravity, so its own choice is applied
    // afterwards.
    ApplyGravity(bp);
}

void PhysicsWorld::Impl::RemoveFromWorld(BodyProxy* bp) {
    if (!bp->inWorld) return;
    world->removeRigidBody(bp->body.get());
    bp->inWorld = false;
}

void PhysicsWorld::Impl::ApplyGravity(BodyProxy* bp) {
    btRigidBody* b = bp->body.get();
    if (bp->gravity && !bp->kinematic) {
        // Value and flag go together: the flag alone would keep the old pull, and the value alone
        // would be overwritten when the world's gravity is next handed out.
        b->setFlags(b->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        b->setGravity(world->getGravity());
    } else {
        b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b->setGravity(btVector3(0, 0, 0));
    }
}

void PhysicsWorld::Impl::ApplyMass(BodyProxy* bp) {
    btRigidBody* b = bp->body.get();
    if (bp->kinematic) {
        // Bullet marks a body of zero mass as static, so the flags have to be corrected after this
        // call, not before.
        b->setMassProps(0, btVector3(0, 0, 0));
        b->setCollisionFlags((b->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                             btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
        // The floor keeps a dynamic body with mass 0 from turning static.
        const float m = std::max(bp->mass, 1e-4f);
        btVector3 inertia(0, 0, 0);
        if (bp->compound->getNumChildShapes() > 0) bp->compound->calculateLocalInertia(m, inertia);
        else inertia = btVector3(0.1f, 0.1f, 0.1f) * m;  // a bodiless point mass still turns
        b->setMassProps(m, inertia);
        b->setCollisionFlags(b->getCollisionFlags() &
                             ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
    }
    // The world-space inertia depends on the values just set and on the present rotation.
    b->updateInertiaTensor();
}

void PhysicsWorld::Impl::ApplyCcd(BodyProxy* bp) {
    btRigidBody* b = bp->body.get();
    // The sizes come from the compound's box, so this has to run again after a rebuild. If the
    // thinnest side is 0.2, moves longer than 0.1 in a step are swept with a sphere of radius
    // 0.08.
    if (bp->ccd == CollisionDetectionMode::Continuous && bp->compound->getNumChildShapes() > 0) {
        btVector3 mn, mx;
        bp->compound->getAabb(btTransform::getIdentity(), mn, mx);
        const btVector3 e = mx - mn;
        const float smallest = static_cast<float>(std::min({e.x(), e.y(), e.z()}));
        b->setCcdMotionThreshold(smallest * 0.5f);
        b->setCcdSweptSphereRadius(smallest * 0.4f);
    } else {
        // A threshold of zero turns the sweeping off.
        b->setCcdMotionThreshold(0);
    }
}

void PhysicsWorld::Impl::ApplySettings(BodyProxy* bp) {
    Rigidbody* rb = bp->rb;
    // The first call for a body always counts as a change of kind, and that is what gets a new
    // body into the world.
    const bool kindChanged = !bp->settingsApplied || rb->isKinematic != bp->kinematic;
    const bool massChanged = kindChanged || rb->mass != bp->mass || rb->centerOfMass != bp->com;
    // This runs for each body on every flush, so an unchanged one leaves here without being woken.
    if (!kindChanged && !massChanged && rb->useGravity == bp->gravity && rb->drag == bp->drag &&
        rb->angularDrag == bp->angularDrag && rb->constraints == bp->constraints &&
        rb->collisionDetectionMode == bp->ccd && rb->allowSleep == bp->allowSleep)
        return;
    btRigidBody* b = bp->body.get();
    const bool wasInWorld = bp->inWorld;
    if (kindChanged && wasInWorld) RemoveFromWorld(bp);
    if (rb->centerOfMass != bp->com) {
        // The body frame moves with the centre of mass; keep the object still.
        const glm::quat rot = ToGlm(b->getWorldTransform().getRotation());
        // Body origin (3,2,0) with centre (0,1,0) and no rotation puts the object at (3,1,0). With
        // the centre moved to (0,2,0), the body origin becomes (3,3,0).
        const glm::vec3 objPos = ToGlm(b->getWorldTransform().getOrigin()) - rot * bp->com;
        bp->com = rb->centerOfMass;
        b->setWorldTransform(bp->BodyFrame(objPos, rot));
        b->setInterpolationWorldTransform(b->getWorldTransform());
        // The child shapes are placed relative to the body frame, which has just moved.
        bp->shapeDirty = true;
    }
    bp->kinematic = rb->isKinematic;
    bp->mass = rb->mass;
    bp->gravity = rb->useGravity;
    bp->drag = rb->drag;
    bp->angularDrag = rb->angularDrag;
    bp->constraints = rb->constraints;
    bp->ccd = rb->collisionDetectionMode;
    bp->allowSleep = rb->allowSleep;
    bp->settingsApplied = true;
    // Must come before AddToWorld, because Bullet looks at the static and kinematic flags when a
    // body is added.
    if (massChanged) ApplyMass(bp);
    b->setDamping(DampingFromDrag(bp->drag), DampingFromDrag(bp->angularDrag));
    const uint32_t c = bp->constraints;
    // A factor of 0 cancels pushes along that world axis, so freezing Y alone gives (1, 0, 1).
    b->setLinearFactor(btVector3((c & kFreezePositionX) ? 0 : 1, (c & kFreezePositionY) ? 0 : 1,
                                 (c & kFreezePositionZ) ? 0 : 1));
    b->setAngularFactor(btVector3((c & kFreezeRotationX) ? 0 : 1, (c & kFreezeRotationY) ? 0 : 1,
                                  (c & kFreezeRotationZ) ? 0 : 1));
    ApplyCcd(bp);
    if (kindChanged) {
        if (bp->kinematic) {
            // Speed left over from the dynamic state must not linger in a body that is now moved
            // by its transform.
            b->setLinearVelocity(btVector3(0, 0, 0));
            b->setAngularVelocity(btVector3(0, 0, 0));
        }
        AddToWorld(bp);
    } else {
        if (!bp->kinematic) {
            if (!bp->allowSleep) b->forceActivationState(DISABLE_DEACTIVATION);
            else if (b->getActivationState() == DISABLE_DEACTIVATION) b->forceActivationState(ACTIVE_TAG);
        }
        ApplyGravity(bp);
        // A sleeping body would otherwise not show the new settings until something touched it.
        b->activate(true);
    }
}

// Builds a new compound from all current solids and swaps it in whole, so child indices always
// match the order of `solids`.
void PhysicsWorld::Impl::RebuildCompound(BodyProxy* bp) {
    bp->shapeDirty = false;
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(bp->solids.size()));
    btRigidBody* b = bp->body.get();
    const btTransform bodyInv = b->getWorldTransform().inverse();
    // Bullet keeps one friction and one restitution per body, so the first solid speaks for all.
    // Without solids these defaults hold.
    float friction = 0.5f, bounce = 0;
    for (size_t i = 0; i < bp->solids.size(); ++i) {
        ColliderProxy* p = bp->solids[i];
        // Undoing the body's pose turns each world pose into one relative to the body.
        compound->addChildShape(bodyInv * ShapePose(*p->collider), p->shape.get());
        p->childIndex = static_cast<int>(i);
        if (i == 0) {
            friction = p->friction;
            bounce = p->bounciness;
        }
    }
    const bool wasInWorld = bp->inWorld;
    // Taking the body out drops the pairs and contacts that refer to the old children.
    if (wasInWorld) RemoveFromWorld(bp);
    b->setCollisionShape(compound.get());
    b->setFriction(friction);
    b->setRestitution(bounce);
    b->setRollingFriction(0);
    // The body already uses the new compound here, so the old one can be set aside for the end of
    // the flush.
    if (bp->compound) graveyard.push_back(std::move(bp->compound));
    bp->compound = std::move(compound);
    // Inertia and sweep sizes are read from bp->compound, so both calls must follow the swap
    // above.
    ApplyMass(bp);
    ApplyCcd(bp);
    if (wasInWorld) AddToWorld(bp);
}

void PhysicsWorld::Impl::FindEditedColliders() {
    // The snapshots are read in order, and the colliders ahead are fetched
    // while this one is compared.
    constexpr size_t kAhead = 8;
    // The count and the references stay good through the loop, as a rebuild writes its snapshot
    // back into the same slot.
    const size_t count = snapshots.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            const char* ahead = reinterpret_cast<const char*>(snapshots[i + kAhead].collider);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        ColliderSnapshot& s = snapshots[i];
        const Collider* c = s.collider;
        if (c->isTrigger != s.trigger || !(c->shapeKey() == s.key)) {
            // A rebuild reads all settings afresh, so friction and bounciness need no handling in
            // this branch.
            RebuildCollider(s.proxy);
        } else if (s.ownObject && (c->friction != s.friction || c->bounciness != s.bounciness)) {
            ColliderProxy* p = s.proxy;
            p->friction = s.friction = c->friction;
            p->bounciness = s.bounciness = c->bounciness;
            p->object->setFriction(p->friction);
            p->object->setRestitution(p->bounciness);
        }
    }
}

void PhysicsWorld::Impl::Flush() {
    // Shape or trigger flag changes, then body settings, then compounds.
    // The colliders are looked over only after a setting was assigned
    // somewhere (a new collider is built from its settings as they are).
    if (const uint64_t edits = ColliderEdits(); edits != checkedEdits) {
        // Stored before the scan, so an edit made while it runs is picked up by the next flush.
        checkedEdits = edits;
        FindEditedColliders();
    }
    for (auto& bp : bodies) {
        ApplySettings(bp.get());
        // Checked after the settings, because a moved centre of mass also marks the shape dirty.
        if (bp->shapeDirty) RebuildCompound(bp.get());
    }
    // Old shapes are freed only now, when no body's compound points at them any more.
    graveyard.clear();
    if (jointsDirty) BuildJoints();
    if (sortDirty) {
        // Parents come before their children, so writing a parent's transform cannot disturb a
        // child already written. The stable sort keeps the existing order among bodies of equal
        // depth.
        sorted.clear();
        for (auto& bp : bodies) {
            int depth = 0;
            for (Transform* t = bp->rb->transform()->parent(); t; t = t->parent()) ++depth;
            bp->depth = depth;
            sorted.push_back(bp.get());
        }
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const BodyProxy* a, const BodyProxy* b) { return a->depth < b->depth; });
        sortDirty = false;
    }
}

// Takes the constraint out of the world before freeing it and unlinks it from both bodies. The
// joint itself stays listed, and the dirty flag has it tried again.
void PhysicsWorld::Impl::UnbuildJoint(JointProxy* jp) {
    if (jp->constraint) world->removeConstraint(jp->constraint.get());
    jp->constraint.reset();
    if (jp->a) std::erase(jp->a->joints, jp);
    if (jp->b) std::erase(jp->b->joints, jp);
    jp->a = jp->b = nullptr;
    jointsDirty = true;
}

void PhysicsWorld::Impl::BuildJoints() {
    // Cleared first, because the loop may set it again for a joint that still waits.
    jointsDirty = false;
    for (auto& j : joints) {
        JointProxy* jp = j.get();
        if (jp->constraint) continue;
        Joint* joint = jp->joint;
        Rigidbody* own = joint->GetComponent<Rigidbody>();
        // No retry is asked for here: AddBody marks the joints dirty when the missing body
        // arrives.
        if (!own || !own->proxy_) continue;
        Rigidbody* other = joint->connectedBody.Get();
        if (joint->connectedBody && other == nullptr) continue;  // partner gone
        if (other && !other->proxy_) {
            jointsDirty = true;  // wait for the partner
            continue;
        }
        BodyProxy* a = own->proxy_;
        // A null second body means that the joint ties its body to the world.
        BodyProxy* b = other ? other->proxy_ : nullptr;
        const Transform* t = joint->transform();
        const glm::vec3 pivot = t->TransformPoint(joint->anchor);
        glm::vec3 axis = t->TransformDirection(joint->axis);
        // An axis of almost no length cannot be normalised, so world X stands in.
        axis = glm::length(axis) > 1e-6f ? glm::normalize(axis) : glm::vec3(1, 0, 0);
        btTypedConstraint* c = joint->CreateConstraint(*a->body, b ? b->body.get() : nullptr, pivot, axis);
        if (!c) continue;
        // The proxy now owns the constraint, while Bullet and both bodies only refer to it.
        jp->constraint.reset(c);
        jp->a = a;
        jp->b = b;
        a->joints.push_back(jp);
        if (b) b->joints.push_back(jp);
        // Bullet's flag says whether to disable collisions between the linked bodies, hence the
        // negation.
        world->addConstraint(c, !joint->enableCollision);
    }
}

void PhysicsWorld::Impl::SyncTrigger(ColliderProxy* p) {
    const btTransform pose = ShapePose(*p);
    // The comparison is exact, so a trigger that stands still costs nothing more.
    if (pose.getOrigin() == p->lastPose.getOrigin() && pose.getBasis() == p->lastPose.getBasis()) return;
    p->lastPose = pose;
    p->object->setWorldTransform(pose);
    // An object without a body sleeps as a static one, so its box is refreshed by hand.
    if (!p->body) world->updateSingleAabb(p->object.get());
}

void PhysicsWorld::Impl::SyncFromTransforms() {
    for (BodyProxy* bp : sorted) {
        btRigidBody* b = bp->body.get();
        const Transform* t = bp->transform;
        const glm::vec3 pos = t->position();
        const glm::quat rot = t->rotation();
        if (bp->kinematic) {
            // A requested move goes before the transform. The request is kept until WriteBack,
            // which puts it into the transform after the step.
            const glm::vec3 tp = bp->hasMove ? bp->movePos : pos;
            const glm::quat tr = bp->hasMoveRot ? bp->moveRot : rot;
            const btTransform f = bp->BodyFrame(tp, tr);
            const float jump = static_cast<float>((f.getOrigin() - b->getWorldTransform().getOrigin()).length());
            b->setWorldTransform(f);
            // Bullet works out a kinematic body's speed from the gap between these two transforms.
            // Past the teleport distance the gap is closed, so the jump does not fling things
            // away; shorter moves still push.
            if (jump > bp->rb->kinematicTeleportDistance) b->setInterpolationWorldTransform(f);
            if (!bp->hasMove && !bp->hasMoveRot) {
                bp->lastPos = pos;
                bp->lastRot = rot;
            }
        } else {
            bool teleport = false;
            glm::vec3 tp = pos;
            glm::quat tr = rot;
            if (bp->hasMove || bp->hasMoveRot) {
                const glm::quat cur = ToGlm(b->getWorldTransform().getRotation());
                // For a part that was not requested, the body's own pose is used: its origin less
                // the turned centre of mass is the object's position.
                const glm::vec3 curPos = ToGlm(b->getWorldTransform().getOrigin()) - cur * bp->com;
                tp = bp->hasMove ? bp->movePos : curPos;
                tr = bp->hasMoveRot ? bp->moveRot : cur;
                bp->hasMove = bp->hasMoveRot = false;
                teleport = true;
            } else if (PoseChanged(pos, rot, bp->lastPos, bp->lastRot)) {
                teleport = true;
            }
            if (teleport) {
                const btTransform f = bp->BodyFrame(tp, tr);
                b->setWorldTransform(f);
                // Closing the gap here too keeps the jump from looking like motion, while the
                // body's velocity is left alone.
                b->setInterpolationWorldTransform(f);
                b->activate(true);
                bp->lastPos = tp;
                bp->lastRot = tr;
            }
        }
        // Taken before the simulation, which changes it when things collide.
        bp->preStepVelocity = ToGlm(b->getLinearVelocity());
    }
    if (triggersDirty) {
        triggers.clear();
        for (const ColliderSnapshot& s : snapshots)
            if (s.ownObject && s.trigger) triggers.push_back(s.proxy);
        triggersDirty = false;
    }
    for (ColliderProxy* p : triggers) SyncTrigger(p);
}

void PhysicsWorld::Impl::WriteBack() {
    for (BodyProxy* bp : sorted) {
        btRigidBody* b = bp->body.get();
        Transform* t = bp->transform;
        if (bp->kinematic) {
            if (bp->hasMove || bp->hasMoveRot) {
                const glm::vec3 p = bp->hasMove ? bp->movePos : t->position();
                const glm::quat q = bp->hasMoveRot ? bp->moveRot : t->rotation();
                t->SetPositionAndRotation(p, q);
                bp->lastPos = p;
                bp->lastRot = q;
                bp->hasMove = bp->hasMoveRot = false;
            }
            // Without a request the transform leads a kinematic body, so there is nothing to write
            // back.
            continue;
        }
        // A sleeping body has not moved, and its transform is left untouched.
        if (b->getActivationState() == ISLAND_SLEEPING) continue;
        const btTransform& f = b->getWorldTransform();
        const glm::quat rot = glm::normalize(ToGlm(f.getRotation()));
        const glm::vec3 pos = ToGlm(f.getOrigin()) - rot * bp->com;
        t->SetPositionAndRotation(pos, rot);
        // Remembering what was written keeps the next step from mistaking it for a move by game
        // code.
        bp->lastPos = pos;
        bp->lastRot = rot;
    }
    // Triggers on bodies follow only after every transform is written, since a parent's move
    // shifts them as well.
    for (BodyProxy* bp : sorted)
        for (ColliderProxy* p : bp->triggers) SyncTrigger(p);
}

void PhysicsWorld::Impl::Step(float dt) {
    Flush();
    SyncFromTransforms();
    // Listeners may add or remove others while being called. Walking a copy keeps the loop valid,
    // and the lookup skips those already removed.
    std::vector<PhysicsStepListener*> ls = listeners;
    for (auto* l : ls)
        if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) l->OnPrePhysicsStep(dt);
    // At most one substep, as long as dt itself, so Bullet does not split the step.
    world->stepSimulation(dt, 1, dt);
    WriteBack();
    // Copied again, so a listener added during the first round or the simulation gets the second
    // call.
    ls = listeners;
    for (auto* l : ls)
        if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) l->OnPostPhysicsStep(dt);
    CollectAndDeliver();
}

// ---- PhysicsWorld ----------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine, const PhysicsWorldDesc& desc)
    : engine_(&engine), impl_(std::make_unique<Impl>(this, desc)) {
    queriesHitTriggers = desc.queriesHitTriggers;
    Worlds().push_back(this);
    engine.AddSystem(this);
    // Pick up what is already live: bodies first so colliders attach to them.
    std::vector<Ref<Rigidbody>> rbs;
    std::vector<Ref<Collider>> cols;
    std::vector<Ref<Joint>> js;
    // Components are only collected during the walk and added afterwards. The references let one
    // that has gone in the meantime be skipped.
    engine.ForEachObject([&](GameObject& go) {
        for (auto* rb : go.GetComponents<Rigidbody>())
            if (rb->isActiveAndEnabled()) rbs.emplace_back(rb);
        for (auto* c : go.GetComponents<Collider>())
            if (c->isActiveAndEnabled()) cols.emplace_back(c);
        for (auto* j : go.GetComponents<Joint>())
            if (j->isActiveAndEnabled()) js.emplace_back(j);
    });
    for (auto& r : rbs)
        if (r) AddBody(r.Get());
    for (auto& c : cols)
        if (c) AddCollider(c.Get());
    for (auto& j : js)
        if (j) AddJoint(j.Get());
}

PhysicsWorld::~PhysicsWorld() {
    // The engine and the lookup list let go of the world first, so neither can reach it while the
    // Bullet side is torn down.
    engine_->RemoveSystem(this);
    std::erase(Worlds(), this);
    impl_.reset();
}

PhysicsWorld* PhysicsWorld::Of(const Engine* engine) {
    if (!engine) return nullptr;
    // If an engine had several worlds, the one created first would be found.
    for (PhysicsWorld* w : Worlds())
        if (w->engine_ == engine) return w;
    return nullptr;
}

PhysicsWorld* PhysicsWorld::Current() { return Of(Engine::Current()); }

btDiscreteDynamicsWorld& PhysicsWorld::bullet() { return *impl_->world; }

glm::vec3 PhysicsWorld::gravity() const { return ToGlm(impl_->world->getGravity()); }

void PhysicsWorld::SetGravity(const glm::vec3& g) {
    impl_->world->setGravity(ToBt(g));
    // Each body is set again so that its own gravity switch holds, including sleeping ones, which
    // are not woken by this.
    for (auto& bp : impl_->bodies) impl_->ApplyGravity(bp.get());
}

void PhysicsWorld::OnFixedStep(Engine&, float dt) {
    impl_->Step(dt);
    ++stepCount_;
}

// Brings every pose into Bullet at once, without a step, so that queries see objects where game
// code has just put them.
void PhysicsWorld::SyncTransforms() {
    impl_->Flush();
    for (auto& c : impl_->colliders) {
        ColliderProxy* p = c.get();
        // A solid without its own object moves with its body in the second loop.
        if (!p->object) continue;
        p->lastPose = ShapePose(*p->collider);
        p->object->setWorldTransform(p->lastPose);
        p->object->setInterpolationWorldTransform(p->lastPose);
        impl_->world->updateSingleAabb(p->object.get());
    }
    for (auto& bp : impl_->bodies) {
        const Transform* t = bp->rb->transform();
        const btTransform f = bp->BodyFrame(t->position(), t->rotation());
        bp->body->setWorldTransform(f);
        bp->body->setInterpolationWorldTransform(f);
        // Otherwise the next step would see a changed pose and teleport the body again.
        bp->lastPos = t->position();
        bp->lastRot = t->rotation();
        impl_->world->updateSingleAabb(bp->body.get());
    }
}

void PhysicsWorld::AddStepListener(PhysicsStepListener* l) {
    // A listener is kept once, however often it is added, so one removal is enough.
    if (std::find(impl_->listeners.begin(), impl_->listeners.end(), l) == impl_->listeners.end())
        impl_->listeners.push_back(l);
}
void PhysicsWorld::RemoveStepListener(PhysicsStepListener* l) { std::erase(impl_->listeners, l); }

void PhysicsWorld::AddCollider(Collider* c) {
    // A collider that already has a proxy, in this world or another, is left as it is.
    if (c->proxy_) return;
    auto p = std::make_unique<ColliderProxy>();
    p->world = this;
    p->collider = c;
    p->transform = c->transform();
    p->ref = c;
    p->index = impl_->colliders.size();
    c->proxy_ = p.get();
    ColliderProxy* raw = p.get();
    impl_->colliders.push_back(std::move(p));
    // The slot has to exist before Snapshot writes to it, and its position must equal the index
    // given above.
    impl_->snapshots.emplace_back();
    impl_->BuildCollider(raw, Impl::FindBody(c));
    impl_->Snapshot(raw);
}

void PhysicsWorld::RemoveCollider(Collider* c) {
    ColliderProxy* p = c->proxy_;
    if (!p || p->world != this) return;
    impl_->DropPairsOf(c);
    impl_->UnbuildCollider(p);
    c->proxy_ = nullptr;
    // The same exchange that SwapOut makes in the collider list, so both lists keep their indices
    // in step.
    std::swap(impl_->snapshots[p->index], impl_->snapshots.back());
    impl_->snapshots.pop_back();
    impl_->triggersDirty = true;
    // Comes last, because it destroys the proxy.
    SwapOut(impl_->colliders, p->index);
}

void PhysicsWorld::AddBody(Rigidbody* rb) {
    if (rb->proxy_) return;
    auto bp = std::make_unique<BodyProxy>();
    BodyProxy* p = bp.get();
    p->world = this;
    p->rb = rb;
    p->transform = rb->transform();
    p->index = impl_->bodies.size();
    p->com = rb->centerOfMass;
    // Bullet wants a shape from the start, so the body begins with an empty compound.
    p->compound = std::make_unique<btCompoundShape>(true, 0);
    const Transform* t = rb->transform();
    p->lastPos = t->position();
    p->lastRot = t->rotation();
    btRigidBody::btRigidBodyConstructionInfo info(std::max(rb->mass, 1e-4f), nullptr, p->compound.get());
    info.m_startWorldTransform = p->BodyFrame(p->lastPos, p->lastRot);
    p->body = std::make_unique<btRigidBody>(info);
    p->body->setUserPointer(p);
    p->body->setUserIndex(kKindBody);
    p->body->setSleepingThresholds(0.2f, 0.2f);
    // Set before the subtree is reattached, because FindBody recognises a live body by this
    // pointer.
    rb->proxy_ = p;
    impl_->bodies.push_back(std::move(bp));
    impl_->sorted.push_back(p);
    impl_->sortDirty = true;
    bodyList_.push_back(rb);
    impl_->ApplySettings(p);  // adds it to the Bullet world
    // Colliders below may have been static or held by a body farther up. They now move to this
    // one, and the rebuild that follows takes them into its compound.
    impl_->ReattachSubtree(rb->gameObject());
    impl_->RebuildCompound(p);
    impl_->ApplySettings(p);
    // What was asked of the body before it was simulated.
    btRigidBody* b = p->body.get();
    if (!p->kinematic) {
        // Waits until mass and inertia are final, since an impulse is divided by the mass: 4 on
        // mass 2 adds a speed of 2.
        b->setLinearVelocity(ToBt(rb->pendingVelocity_));
        b->setAngularVelocity(ToBt(rb->pendingAngularVelocity_));
        if (rb->pendingImpulse_ != glm::vec3(0)) b->applyCentralImpulse(ToBt(rb->pendingImpulse_));
        if (rb->pendingTorqueImpulse_ != glm::vec3(0)) b->applyTorqueImpulse(ToBt(rb->pendingTorqueImpulse_));
        b->applyCentralForce(ToBt(rb->pendingForce_));
        b->applyTorque(ToBt(rb->pendingTorque_));
    }
    // Cleared so that the same pushes are not applied again if the body is removed and added
    // later.
    rb->pendingVelocity_ = rb->pendingAngularVelocity_ = rb->pendingForce_ = rb->pendingImpulse_ = glm::vec3(0);
    rb->pendingTorque_ = rb->pendingTorqueImpulse_ = glm::vec3(0);
    p->hasMove = rb->hasPendingMove_;
    p->movePos = rb->pendingMovePosition_;
    p->hasMoveRot = rb->hasPendingRotation_;
    p->moveRot = rb->pendingMoveRotation_;
    rb->hasPendingMove_ = rb->hasPendingRotation_ = false;
    // Joints that were passed over for want of this body can now be built.
    impl_->jointsDirty = true;
}

void PhysicsWorld::RemoveBody(Rigidbody* rb) {
    BodyProxy* p = rb->proxy_;
    if (!p || p->world != this) return;
    // Keep the motion for when the body comes back.
    if (!p->kinematic) {
        rb->pendingVelocity_ = ToGlm(p->body->getLinearVelocity());
        rb->pendingAngularVelocity_ = ToGlm(p->body->getAngularVelocity());
    }
    // A copy, because UnbuildJoint erases from the body's own list.
    std::vector<JointProxy*> js = p->joints;
    for (JointProxy* jp : js) impl_->UnbuildJoint(jp);
    // Cleared before the colliders are rebuilt, so FindBody passes this body over and finds one
    // farther up, or none.
    rb->proxy_ = nullptr;
    // Copied for the same reason: each rebuild takes its collider out of these lists.
    std::vector<ColliderProxy*> attached = p->solids;
    attached.insert(attached.end(), p->triggers.begin(), p->triggers.end());
    for (ColliderProxy* cp : attached) impl_->RebuildCollider(cp);
    impl_->RemoveFromWorld(p);
    std::erase(impl_->sorted, p);
    // Destroys the proxy and its Bullet body, so joints, colliders and the world must have let go
    // of them by now.
    SwapOut(impl_->bodies, p->index);
    std::erase(bodyList_, rb);
}

void PhysicsWorld::AddJoint(Joint* j) {
    if (j->proxy_) return;
    auto jp = std::make_unique<JointProxy>();
    jp->world = this;
    jp->joint = j;
    jp->index = impl_->joints.size();
    j->proxy_ = jp.get();
    impl_->joints.push_back(std::move(jp));
    // The constraint is made in a later flush, so a joint may be added before its bodies are.
    impl_->jointsDirty = true;
}

void PhysicsWorld::RemoveJoint(Joint* j) {
    JointProxy* jp = j->proxy_;
    if (!jp || jp->world != this) return;
    // The constraint must be gone and unlinked from its bodies before the proxy is destroyed
    // below.
    impl_->UnbuildJoint(jp);
    j->proxy_ = nullptr;
    SwapOut(impl_->joints, jp->index);
}

}  // namespace platform
