#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/core/debug.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics_internal.h"

namespace platform {

using namespace detail;
using bt::ToBt;
using bt::ToGlm;

namespace detail {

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

std::vector<PhysicsWorld*>& Worlds() {
    static std::vector<PhysicsWorld*> worlds;
    return worlds;
}

// Triggers count only real overlap; solid contacts within a small slop count
// as touching so that resting contacts do not flicker between steps.
constexpr float kTriggerOverlap = 0.0f;
constexpr float kContactSlop = 0.02f;

BodyProxy* OwnerOf(const btCollisionObject* o) {
    if (!o) return nullptr;
    if (o->getUserIndex() == kKindBody) return static_cast<BodyProxy*>(o->getUserPointer());
    if (o->getUserIndex() == kKindCollider) return static_cast<ColliderProxy*>(o->getUserPointer())->body;
    return nullptr;
}

// The collider behind a collision object, given the compound child index
// Bullet reports for bodies.
Collider* ResolveCollider(const btCollisionObject* o, int childIndex) {
    if (!o) return nullptr;
    if (o->getUserIndex() == kKindCollider) return static_cast<ColliderProxy*>(o->getUserPointer())->collider;
    if (o->getUserIndex() == kKindBody) {
        auto* bp = static_cast<BodyProxy*>(o->getUserPointer());
        if (bp->solids.empty()) return nullptr;
        if (childIndex >= 0 && static_cast<size_t>(childIndex) < bp->solids.size())
            return bp->solids[static_cast<size_t>(childIndex)]->collider;
        return bp->solids[0]->collider;
    }
    return nullptr;
}

class PairFilter final : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        // Parts of one body never report against each other.
        BodyProxy* a = OwnerOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        BodyProxy* b = OwnerOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        return !(a && a == b);
    }
};

float DampingFromDrag(float drag) { return std::clamp(1.0f - std::exp(-std::max(0.0f, drag)), 0.0f, 1.0f); }

bool PoseChanged(const glm::vec3& p, const glm::quat& q, const glm::vec3& lp, const glm::quat& lq) {
    const glm::vec3 d = p - lp;
    if (glm::dot(d, d) > 1e-6f) return true;
    return std::abs(glm::dot(q, lq)) < 0.999999f;
}

btTransform ShapePose(const Collider& c) {
    const Transform* t = c.transform();
    return ToBt(t->TransformPoint(c.center), t->rotation());
}

glm::vec3 AbsScale(const Transform* t) { return glm::abs(t->lossyScale()); }

struct PairKey {
    uint64_t a = 0, b = 0;
    bool operator==(const PairKey&) const = default;
};
struct PairKeyHash {
    size_t operator()(const PairKey& k) const { return std::hash<uint64_t>()(k.a * 0x9E3779B97F4A7C15ull ^ k.b); }
};

struct PairEvent {
    PairKey key;
    Ref<Collider> a, b;
    bool trigger = false;
    Collision ab;  // told to a about b
    Collision ba;
};

enum class Phase { Enter, Stay, Exit };

}  // namespace

// ---- Impl ------------------------------------------------------------------

struct PhysicsWorld::Impl {
    PhysicsWorld* self;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    PairFilter filter;

    std::vector<std::unique_ptr<ColliderProxy>> colliders;
    std::vector<std::unique_ptr<BodyProxy>> bodies;
    std::vector<std::unique_ptr<JointProxy>> joints;
    std::vector<BodyProxy*> sorted;  // parents before children
    bool sortDirty = true;
    bool jointsDirty = false;
    std::vector<std::unique_ptr<btCollisionShape>> graveyard;
    std::vector<PhysicsStepListener*> listeners;

    std::vector<PairEvent> pairs;  // overlaps of the last step
    std::unordered_map<PairKey, size_t, PairKeyHash> pairIndex;
    // The step before's overlaps while this step's are delivered, and the
    // buffers reused for collecting them (kept to avoid per-step allocation).
    std::vector<PairEvent> previous;
    std::unordered_map<PairKey, size_t, PairKeyHash> previousIndex;
    struct Delivery {
        const PairEvent* event;
        Phase phase;
    };
    std::vector<Delivery> deliveries;
    bool delivering = false;
    std::vector<uint64_t> droppedWhileDelivering;

    explicit Impl(PhysicsWorld* s, const PhysicsWorldDesc& desc) : self(s) {
        world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
        world->setGravity(ToBt(desc.gravity));
        world->setForceUpdateAllAabbs(false);
        world->getPairCache()->setOverlapFilterCallback(&filter);
    }

    ~Impl() {
        for (auto& j : joints) {
            if (j->constraint) world->removeConstraint(j->constraint.get());
            j->constraint.reset();
            if (j->joint) j->joint->proxy_ = nullptr;
        }
        for (auto& c : colliders) {
            if (c->object) world->removeCollisionObject(c->object.get());
            if (c->collider) c->collider->proxy_ = nullptr;
        }
        for (auto& b : bodies) {
            if (b->inWorld) world->removeRigidBody(b->body.get());
            if (b->rb) b->rb->proxy_ = nullptr;
        }
    }

    // -- attachment ---------------------------------------------------------

    static BodyProxy* FindBody(const Collider* c) {
        for (Transform* t = c->transform(); t; t = t->parent())
            for (Rigidbody* rb : t->gameObject()->GetComponents<Rigidbody>())
                if (rb->proxy_) return rb->proxy_;
        return nullptr;
    }

    void BuildCollider(ColliderProxy* p, BodyProxy* body) {
        Collider* c = p->collider;
        p->key = c->shapeKey();
        p->trigger = c->isTrigger;
        p->scale = AbsScale(c->transform());
        p->friction = c->friction;
        p->bounciness = c->bounciness;
        p->shape = c->CreateShape(p->scale);
        p->body = body;
        p->childIndex = -1;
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
        o->setInterpolationWorldTransform(p->lastPose);
        world->addCollisionObject(o, p->group, MaskOf(p->group));
    }

    void UnbuildCollider(ColliderProxy* p) {
        if (p->object) {
            world->removeCollisionObject(p->object.get());
            p->object.reset();
        }
        if (BodyProxy* b = p->body) {
            if (std::erase(b->solids, p) > 0) b->shapeDirty = true;
            std::erase(b->triggers, p);
        }
        p->body = nullptr;
        // A compound may still point at the shape until its body is rebuilt.
        if (p->shape) graveyard.push_back(std::move(p->shape));
    }

    void RebuildCollider(ColliderProxy* p) {
        UnbuildCollider(p);
        BuildCollider(p, FindBody(p->collider));
    }

    void ReattachSubtree(GameObject* root) {
        for (Collider* c : root->GetComponentsInChildren<Collider>(false)) {
            ColliderProxy* p = c->proxy_;
            if (!p || p->world != self) continue;
            if (FindBody(c) != p->body) RebuildCollider(p);
        }
    }

    // -- bodies -------------------------------------------------------------

    void AddToWorld(BodyProxy* bp) {
        if (bp->inWorld) return;
        const bool kinematic = bp->kinematic;
        bp->group = kinematic ? kGroupKinematic : kGroupDynamic;
        world->addRigidBody(bp->body.get(), bp->group, MaskOf(bp->group));
        bp->inWorld = true;
        if (kinematic || !bp->allowSleep) bp->body->forceActivationState(DISABLE_DEACTIVATION);
        else bp->body->forceActivationState(ACTIVE_TAG);
        ApplyGravity(bp);
    }

    void RemoveFromWorld(BodyProxy* bp) {
        if (!bp->inWorld) return;
        world->removeRigidBody(bp->body.get());
        bp->inWorld = false;
    }

    void ApplyGravity(BodyProxy* bp) {
        btRigidBody* b = bp->body.get();
        if (bp->gravity && !bp->kinematic) {
            b->setFlags(b->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            b->setGravity(world->getGravity());
        } else {
            b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            b->setGravity(btVector3(0, 0, 0));
        }
    }

    void ApplyMass(BodyProxy* bp) {
        btRigidBody* b = bp->body.get();
        if (bp->kinematic) {
            b->setMassProps(0, btVector3(0, 0, 0));
            b->setCollisionFlags((b->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                 btCollisionObject::CF_KINEMATIC_OBJECT);
        } else {
            const float m = std::max(bp->mass, 1e-4f);
            btVector3 inertia(0, 0, 0);
            if (bp->compound->getNumChildShapes() > 0) bp->compound->calculateLocalInertia(m, inertia);
            else inertia = btVector3(0.1f, 0.1f, 0.1f) * m;  // a bodiless point mass still turns
            b->setMassProps(m, inertia);
            b->setCollisionFlags(b->getCollisionFlags() &
                                 ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
        }
        b->updateInertiaTensor();
    }

    void ApplyCcd(BodyProxy* bp) {
        btRigidBody* b = bp->body.get();
        if (bp->ccd == CollisionDetectionMode::Continuous && bp->compound->getNumChildShapes() > 0) {
            btVector3 mn, mx;
            bp->compound->getAabb(btTransform::getIdentity(), mn, mx);
            const btVector3 e = mx - mn;
            const float smallest = static_cast<float>(std::min({e.x(), e.y(), e.z()}));
            b->setCcdMotionThreshold(smallest * 0.5f);
            b->setCcdSweptSphereRadius(smallest * 0.4f);
        } else {
            b->setCcdMotionThreshold(0);
        }
    }

    // Reads the Rigidbody's fields; re-adds the body when its kind changes.
    void ApplySettings(BodyProxy* bp) {
        Rigidbody* rb = bp->rb;
        const bool kindChanged = !bp->settingsApplied || rb->isKinematic != bp->kinematic;
        const bool massChanged = kindChanged || rb->mass != bp->mass || rb->centerOfMass != bp->com;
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
            const glm::vec3 objPos = ToGlm(b->getWorldTransform().getOrigin()) - rot * bp->com;
            bp->com = rb->centerOfMass;
            b->setWorldTransform(bp->BodyFrame(objPos, rot));
            b->setInterpolationWorldTransform(b->getWorldTransform());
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
        if (massChanged) ApplyMass(bp);
        b->setDamping(DampingFromDrag(bp->drag), DampingFromDrag(bp->angularDrag));
        const uint32_t c = bp->constraints;
        b->setLinearFactor(btVector3((c & kFreezePositionX) ? 0 : 1, (c & kFreezePositionY) ? 0 : 1,
                                     (c & kFreezePositionZ) ? 0 : 1));
        b->setAngularFactor(btVector3((c & kFreezeRotationX) ? 0 : 1, (c & kFreezeRotationY) ? 0 : 1,
                                      (c & kFreezeRotationZ) ? 0 : 1));
        ApplyCcd(bp);
        if (kindChanged) {
            if (bp->kinematic) {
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
            b->activate(true);
        }
    }

    void RebuildCompound(BodyProxy* bp) {
        bp->shapeDirty = false;
        auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(bp->solids.size()));
        btRigidBody* b = bp->body.get();
        const btTransform bodyInv = b->getWorldTransform().inverse();
        float friction = 0.5f, bounce = 0;
        for (size_t i = 0; i < bp->solids.size(); ++i) {
            ColliderProxy* p = bp->solids[i];
            compound->addChildShape(bodyInv * ShapePose(*p->collider), p->shape.get());
            p->childIndex = static_cast<int>(i);
            if (i == 0) {
                friction = p->friction;
                bounce = p->bounciness;
            }
        }
        const bool wasInWorld = bp->inWorld;
        if (wasInWorld) RemoveFromWorld(bp);
        b->setCollisionShape(compound.get());
        b->setFriction(friction);
        b->setRestitution(bounce);
        b->setRollingFriction(0);
        if (bp->compound) graveyard.push_back(std::move(bp->compound));
        bp->compound = std::move(compound);
        ApplyMass(bp);
        ApplyCcd(bp);
        if (wasInWorld) AddToWorld(bp);
    }

    void Flush() {
        // Shape or trigger flag changes, then body settings, then compounds.
        // Every collider is looked at each step, so the proxies and
        // colliders ahead are fetched while this one is compared.
        constexpr size_t kAhead = 4;
        const size_t count = colliders.size();
        for (size_t i = 0; i < count; ++i) {
            if (i + 2 * kAhead < count) __builtin_prefetch(colliders[i + 2 * kAhead].get());
            if (i + kAhead < count) __builtin_prefetch(colliders[i + kAhead]->collider);
            ColliderProxy* p = colliders[i].get();
            const Collider* c = p->collider;
            if (c->isTrigger != p->trigger || !(c->shapeKey() == p->key)) RebuildCollider(p);
            else if (p->object && (c->friction != p->friction || c->bounciness != p->bounciness)) {
                p->friction = c->friction;
                p->bounciness = c->bounciness;
                p->object->setFriction(p->friction);
                p->object->setRestitution(p->bounciness);
            }
        }
        for (auto& bp : bodies) {
            ApplySettings(bp.get());
            if (bp->shapeDirty) RebuildCompound(bp.get());
        }
        graveyard.clear();
        if (jointsDirty) BuildJoints();
        if (sortDirty) {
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

    // -- joints -------------------------------------------------------------

    void UnbuildJoint(JointProxy* jp) {
        if (jp->constraint) world->removeConstraint(jp->constraint.get());
        jp->constraint.reset();
        if (jp->a) std::erase(jp->a->joints, jp);
        if (jp->b) std::erase(jp->b->joints, jp);
        jp->a = jp->b = nullptr;
        jointsDirty = true;
    }

    void BuildJoints() {
        jointsDirty = false;
        for (auto& j : joints) {
            JointProxy* jp = j.get();
            if (jp->constraint) continue;
            Joint* joint = jp->joint;
            Rigidbody* own = joint->GetComponent<Rigidbody>();
            if (!own || !own->proxy_) continue;
            Rigidbody* other = joint->connectedBody.Get();
            if (joint->connectedBody && other == nullptr) continue;  // partner gone
            if (other && !other->proxy_) {
                jointsDirty = true;  // wait for the partner
                continue;
            }
            BodyProxy* a = own->proxy_;
            BodyProxy* b = other ? other->proxy_ : nullptr;
            const Transform* t = joint->transform();
            const glm::vec3 pivot = t->TransformPoint(joint->anchor);
            glm::vec3 axis = t->TransformDirection(joint->axis);
            axis = glm::length(axis) > 1e-6f ? glm::normalize(axis) : glm::vec3(1, 0, 0);
            btTypedConstraint* c = joint->CreateConstraint(*a->body, b ? b->body.get() : nullptr, pivot, axis);
            if (!c) continue;
            jp->constraint.reset(c);
            jp->a = a;
            jp->b = b;
            a->joints.push_back(jp);
            if (b) b->joints.push_back(jp);
            world->addConstraint(c, !joint->enableCollision);
        }
    }

    // -- per step -----------------------------------------------------------

    void SyncTrigger(ColliderProxy* p) {
        const btTransform pose = ShapePose(*p->collider);
        if (pose.getOrigin() == p->lastPose.getOrigin() && pose.getBasis() == p->lastPose.getBasis()) return;
        p->lastPose = pose;
        p->object->setWorldTransform(pose);
        if (!p->body) world->updateSingleAabb(p->object.get());
    }

    void SyncFromTransforms() {
        for (BodyProxy* bp : sorted) {
            btRigidBody* b = bp->body.get();
            const Transform* t = bp->rb->transform();
            const glm::vec3 pos = t->position();
            const glm::quat rot = t->rotation();
            if (bp->kinematic) {
                const glm::vec3 tp = bp->hasMove ? bp->movePos : pos;
                const glm::quat tr = bp->hasMoveRot ? bp->moveRot : rot;
                const btTransform f = bp->BodyFrame(tp, tr);
                const float jump = static_cast<float>((f.getOrigin() - b->getWorldTransform().getOrigin()).length());
                b->setWorldTransform(f);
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
                    b->setInterpolationWorldTransform(f);
                    b->activate(true);
                    bp->lastPos = tp;
                    bp->lastRot = tr;
                }
            }
            bp->preStepVelocity = ToGlm(b->getLinearVelocity());
        }
        for (auto& c : colliders)
            if (c->object && c->trigger) SyncTrigger(c.get());
    }

    void WriteBack() {
        for (BodyProxy* bp : sorted) {
            btRigidBody* b = bp->body.get();
            Transform* t = bp->rb->transform();
            if (bp->kinematic) {
                if (bp->hasMove || bp->hasMoveRot) {
                    const glm::vec3 p = bp->hasMove ? bp->movePos : t->position();
                    const glm::quat q = bp->hasMoveRot ? bp->moveRot : t->rotation();
                    t->SetPositionAndRotation(p, q);
                    bp->lastPos = p;
                    bp->lastRot = q;
                    bp->hasMove = bp->hasMoveRot = false;
                }
                continue;
            }
            if (b->getActivationState() == ISLAND_SLEEPING) continue;
            const btTransform& f = b->getWorldTransform();
            const glm::quat rot = glm::normalize(ToGlm(f.getRotation()));
            const glm::vec3 pos = ToGlm(f.getOrigin()) - rot * bp->com;
            t->SetPositionAndRotation(pos, rot);
            bp->lastPos = pos;
            bp->lastRot = rot;
        }
        for (BodyProxy* bp : sorted)
            for (ColliderProxy* p : bp->triggers) SyncTrigger(p);
    }

    void Step(float dt) {
        Flush();
        SyncFromTransforms();
        std::vector<PhysicsStepListener*> ls = listeners;
        for (auto* l : ls)
            if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) l->OnPrePhysicsStep(dt);
        world->stepSimulation(dt, 1, dt);
        WriteBack();
        ls = listeners;
        for (auto* l : ls)
            if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) l->OnPostPhysicsStep(dt);
        CollectAndDeliver();
    }

    // -- callbacks ----------------------------------------------------------

    static glm::vec3 PreVelocity(const Collider* c) {
        if (!c->proxy_ || !c->proxy_->body) return glm::vec3(0);
        return c->proxy_->body->preStepVelocity;
    }

    void CollectAndDeliver() {
        // Last step's overlaps become `previous`; this step's are gathered
        // into `pairs`, whose old storage is reused.
        std::swap(previous, pairs);
        std::swap(previousIndex, pairIndex);
        pairs.clear();
        pairIndex.clear();
        std::vector<PairEvent>& now = pairs;
        auto& nowIndex = pairIndex;
        const int manifolds = dispatcher.getNumManifolds();
        for (int m = 0; m < manifolds; ++m) {
            btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(m);
            const int n = man->getNumContacts();
            if (n == 0) continue;
            const btCollisionObject* oa = man->getBody0();
            const btCollisionObject* ob = man->getBody1();
            const bool triggerPair = (oa->getCollisionFlags() | ob->getCollisionFlags()) &
                                     btCollisionObject::CF_NO_CONTACT_RESPONSE;
            const float limit = triggerPair ? kTriggerOverlap : kContactSlop;
            for (int i = 0; i < n; ++i) {
                const btManifoldPoint& pt = man->getContactPoint(i);
                if (pt.getDistance() >= limit) continue;
                Collider* ca = ResolveCollider(oa, pt.m_index0);
                Collider* cb = ResolveCollider(ob, pt.m_index1);
                if (!ca || !cb || ca == cb) continue;
                if (!triggerPair) {
                    // Collision events need a dynamic body on one side.
                    const BodyProxy* ba = ca->proxy_->body;
                    const BodyProxy* bb = cb->proxy_->body;
                    if (!(ba && !ba->kinematic) && !(bb && !bb->kinematic)) continue;
                }
                bool swapped = ca->GetInstanceID() > cb->GetInstanceID();
                PairKey key = swapped ? PairKey{cb->GetInstanceID(), ca->GetInstanceID()}
                                      : PairKey{ca->GetInstanceID(), cb->GetInstanceID()};
                auto [it, added] = nowIndex.try_emplace(key, now.size());
                if (added) {
                    PairEvent& e = now.emplace_back();
                    e.key = key;
                    e.a = swapped ? cb : ca;
                    e.b = swapped ? ca : cb;
                    e.trigger = triggerPair;
                    Collider* first = e.a.Get();
                    Collider* second = e.b.Get();
                    const glm::vec3 va = PreVelocity(first), vb = PreVelocity(second);
                    e.ab.collider = second;
                    e.ab.rigidbody = second->attachedRigidbody();
                    e.ab.relativeVelocity = vb - va;
                    e.ba.collider = first;
                    e.ba.rigidbody = first->attachedRigidbody();
                    e.ba.relativeVelocity = va - vb;
                }
                PairEvent& e = now[it->second];
                if (!e.trigger && e.ab.contactCount < static_cast<int>(e.ab.contacts.size())) {
                    // Bullet's normal points from body1 to body0.
                    const glm::vec3 nOnB = ToGlm(pt.m_normalWorldOnB);
                    const glm::vec3 p = (ToGlm(pt.getPositionWorldOnA()) + ToGlm(pt.getPositionWorldOnB())) * 0.5f;
                    const bool aIsBody0 = (e.a.Get() == ca);
                    ContactPoint forA{p, aIsBody0 ? nOnB : -nOnB, pt.getDistance()};
                    ContactPoint forB{p, -forA.normal, pt.getDistance()};
                    e.ab.contacts[static_cast<size_t>(e.ab.contactCount++)] = forA;
                    e.ba.contacts[static_cast<size_t>(e.ba.contactCount++)] = forB;
                }
            }
        }

        // Both lists stay put while the callbacks run: a collider removed by
        // one is caught by Live() and its pairs are dropped afterwards.
        deliveries.clear();
        for (const auto& e : previous)
            if (!nowIndex.count(e.key)) deliveries.push_back({&e, Phase::Exit});
        for (const auto& e : now) deliveries.push_back({&e, previousIndex.count(e.key) ? Phase::Stay : Phase::Enter});
        delivering = true;
        for (const Delivery& d : deliveries) {
            const PairEvent& e = *d.event;
            if (!Live(e.a) || !Live(e.b)) continue;
            Deliver(e.a.Get(), e.b.Get(), e.trigger, d.phase, e.ab);
            if (!Live(e.a) || !Live(e.b)) continue;
            Deliver(e.b.Get(), e.a.Get(), e.trigger, d.phase, e.ba);
        }
        delivering = false;
        previous.clear();
        previousIndex.clear();
        for (uint64_t id : droppedWhileDelivering) DropPairsOf(id);
        droppedWhileDelivering.clear();
    }

    bool Live(const Ref<Collider>& c) const { return c && c->proxy_ && c->proxy_->world == self; }

    static void DeliverTo(GameObject* go, Collider* other, bool trigger, Phase phase, const Collision& col) {
        if (!go || !go->activeInHierarchy() || go->IsDestroyRequested()) return;
        Ref<GameObject> guard(go);
        Ref<Collider> otherRef(other);
        // Callbacks may add components; walk by index.
        for (size_t i = 0; guard && i < go->components().size(); ++i) {
            Behaviour* b = go->components()[i]->AsBehaviour();
            if (!b || b->IsDestroyRequested()) continue;
            if (!otherRef || !otherRef->proxy_) return;
            if (trigger) {
                if (phase == Phase::Enter) b->OnTriggerEnter(other);
                else if (phase == Phase::Stay) b->OnTriggerStay(other);
                else b->OnTriggerExit(other);
            } else {
                if (phase == Phase::Enter) b->OnCollisionEnter(col);
                else if (phase == Phase::Stay) b->OnCollisionStay(col);
                else b->OnCollisionExit(col);
            }
        }
    }

    static void Deliver(Collider* self, Collider* other, bool trigger, Phase phase, const Collision& col) {
        GameObject* own = self->gameObject();
        Rigidbody* rb = self->attachedRigidbody();
        GameObject* bodyObject = rb ? rb->gameObject() : nullptr;
        Ref<GameObject> bodyRef(bodyObject);
        Ref<Collider> selfRef(self);
        DeliverTo(own, other, trigger, phase, col);
        if (bodyRef && bodyRef.Get() != own && selfRef) DeliverTo(bodyRef.Get(), other, trigger, phase, col);
    }

    void DropPairsOf(const Collider* c) {
        if (delivering) droppedWhileDelivering.push_back(c->GetInstanceID());
        else DropPairsOf(c->GetInstanceID());
    }

    void DropPairsOf(uint64_t id) {
        bool any = false;
        for (auto& e : pairs)
            if (e.key.a == id || e.key.b == id) any = true;
        if (!any) return;
        std::erase_if(pairs, [&](const PairEvent& e) { return e.key.a == id || e.key.b == id; });
        pairIndex.clear();
        for (size_t i = 0; i < pairs.size(); ++i) pairIndex.emplace(pairs[i].key, i);
    }
};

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
    engine_->RemoveSystem(this);
    std::erase(Worlds(), this);
    impl_.reset();
}

PhysicsWorld* PhysicsWorld::Of(const Engine* engine) {
    if (!engine) return nullptr;
    for (PhysicsWorld* w : Worlds())
        if (w->engine_ == engine) return w;
    return nullptr;
}

PhysicsWorld* PhysicsWorld::Current() { return Of(Engine::Current()); }

btDiscreteDynamicsWorld& PhysicsWorld::bullet() { return *impl_->world; }

glm::vec3 PhysicsWorld::gravity() const { return ToGlm(impl_->world->getGravity()); }

void PhysicsWorld::SetGravity(const glm::vec3& g) {
    impl_->world->setGravity(ToBt(g));
    for (auto& bp : impl_->bodies) impl_->ApplyGravity(bp.get());
}

void PhysicsWorld::OnFixedStep(Engine&, float dt) {
    impl_->Step(dt);
    ++stepCount_;
}

void PhysicsWorld::SyncTransforms() {
    impl_->Flush();
    for (auto& c : impl_->colliders) {
        ColliderProxy* p = c.get();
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
        bp->lastPos = t->position();
        bp->lastRot = t->rotation();
        impl_->world->updateSingleAabb(bp->body.get());
    }
}

void PhysicsWorld::AddStepListener(PhysicsStepListener* l) {
    if (std::find(impl_->listeners.begin(), impl_->listeners.end(), l) == impl_->listeners.end())
        impl_->listeners.push_back(l);
}
void PhysicsWorld::RemoveStepListener(PhysicsStepListener* l) { std::erase(impl_->listeners, l); }

void PhysicsWorld::AddCollider(Collider* c) {
    if (c->proxy_) return;
    auto p = std::make_unique<ColliderProxy>();
    p->world = this;
    p->collider = c;
    p->ref = c;
    p->index = impl_->colliders.size();
    c->proxy_ = p.get();
    ColliderProxy* raw = p.get();
    impl_->colliders.push_back(std::move(p));
    impl_->BuildCollider(raw, Impl::FindBody(c));
}

void PhysicsWorld::RemoveCollider(Collider* c) {
    ColliderProxy* p = c->proxy_;
    if (!p || p->world != this) return;
    impl_->DropPairsOf(c);
    impl_->UnbuildCollider(p);
    c->proxy_ = nullptr;
    const size_t i = p->index;
    auto& v = impl_->colliders;
    if (i + 1 != v.size()) {
        std::swap(v[i], v.back());
        v[i]->index = i;
    }
    v.pop_back();
}

void PhysicsWorld::AddBody(Rigidbody* rb) {
    if (rb->proxy_) return;
    auto bp = std::make_unique<BodyProxy>();
    BodyProxy* p = bp.get();
    p->world = this;
    p->rb = rb;
    p->index = impl_->bodies.size();
    p->com = rb->centerOfMass;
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
    rb->proxy_ = p;
    impl_->bodies.push_back(std::move(bp));
    impl_->sorted.push_back(p);
    impl_->sortDirty = true;
    bodyList_.push_back(rb);
    impl_->ApplySettings(p);  // adds it to the Bullet world
    impl_->ReattachSubtree(rb->gameObject());
    impl_->RebuildCompound(p);
    impl_->ApplySettings(p);
    // What was asked of the body before it was simulated.
    btRigidBody* b = p->body.get();
    if (!p->kinematic) {
        b->setLinearVelocity(ToBt(rb->pendingVelocity_));
        b->setAngularVelocity(ToBt(rb->pendingAngularVelocity_));
        if (rb->pendingImpulse_ != glm::vec3(0)) b->applyCentralImpulse(ToBt(rb->pendingImpulse_));
        if (rb->pendingTorqueImpulse_ != glm::vec3(0)) b->applyTorqueImpulse(ToBt(rb->pendingTorqueImpulse_));
        b->applyCentralForce(ToBt(rb->pendingForce_));
        b->applyTorque(ToBt(rb->pendingTorque_));
    }
    rb->pendingVelocity_ = rb->pendingAngularVelocity_ = rb->pendingForce_ = rb->pendingImpulse_ = glm::vec3(0);
    rb->pendingTorque_ = rb->pendingTorqueImpulse_ = glm::vec3(0);
    p->hasMove = rb->hasPendingMove_;
    p->movePos = rb->pendingMovePosition_;
    p->hasMoveRot = rb->hasPendingRotation_;
    p->moveRot = rb->pendingMoveRotation_;
    rb->hasPendingMove_ = rb->hasPendingRotation_ = false;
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
    std::vector<JointProxy*> js = p->joints;
    for (JointProxy* jp : js) impl_->UnbuildJoint(jp);
    rb->proxy_ = nullptr;
    std::vector<ColliderProxy*> attached = p->solids;
    attached.insert(attached.end(), p->triggers.begin(), p->triggers.end());
    for (ColliderProxy* cp : attached) impl_->RebuildCollider(cp);
    impl_->RemoveFromWorld(p);
    const size_t i = p->index;
    auto& v = impl_->bodies;
    if (i + 1 != v.size()) {
        std::swap(v[i], v.back());
        v[i]->index = i;
    }
    std::erase(impl_->sorted, p);
    v.pop_back();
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
    impl_->jointsDirty = true;
}

void PhysicsWorld::RemoveJoint(Joint* j) {
    JointProxy* jp = j->proxy_;
    if (!jp || jp->world != this) return;
    impl_->UnbuildJoint(jp);
    j->proxy_ = nullptr;
    const size_t i = jp->index;
    auto& v = impl_->joints;
    if (i + 1 != v.size()) {
        std::swap(v[i], v.back());
        v[i]->index = i;
    }
    v.pop_back();
}

// ---- queries ---------------------------------------------------------------

namespace {

bool LayerOk(const Collider* c, uint32_t mask) {
    const int layer = c->gameObject()->layer;
    return layer < 0 || layer > 31 || (mask & (1u << layer));
}

// Whether a query may report the object behind `proxy`: a game collider or
// body (not a helper object), and a trigger only when triggers are wanted.
bool Queryable(const btBroadphaseProxy* proxy, bool hitTriggers) {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const int kind = o->getUserIndex();
    if (kind != kKindCollider && kind != kKindBody) return false;
    return hitTriggers || !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

struct RayCallback final : btCollisionWorld::RayResultCallback {
    uint32_t mask = kAllLayers;
    bool hitTriggers = true;
    btVector3 from, to;
    btVector3 normal{0, 0, 0};
    Collider* collider = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override { return Queryable(proxy, hitTriggers); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = ResolveCollider(r.m_collisionObject, child);
        if (!c || !LayerOk(c, mask) || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        collider = c;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* probe = nullptr;
    uint32_t mask = kAllLayers;
    bool hitTriggers = true;
    std::vector<Collider*> found;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return proxy->m_clientObject != probe && Queryable(proxy, hitTriggers);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() > 0) return 0;
        const bool firstIsProbe = w0->getCollisionObject() == probe;
        const btCollisionObject* o = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
        Collider* c = ResolveCollider(o, firstIsProbe ? index1 : index0);
        if (c && LayerOk(c, mask) && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        return 0;
    }
};

struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btVector3& from, const btVector3& to) : ClosestConvexResultCallback(from, to) {}
    uint32_t mask = kAllLayers;
    bool hitTriggers = true;
    const std::function<bool(const Collider&)>* accept = nullptr;
    Collider* collider = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override { return Queryable(proxy, hitTriggers); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = ResolveCollider(r.m_hitCollisionObject, child);
        if (!c || !LayerOk(c, mask) || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        if (accept && *accept && !(*accept)(*c)) return m_closestHitFraction;
        collider = c;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

}  // namespace

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                           uint32_t layerMask, QueryTriggerInteraction q) {
    const float len = glm::length(direction);
    if (len < 1e-9f || !(maxDistance > 0)) return false;
    impl_->Flush();
    const glm::vec3 dir = direction / len;
    const float dist = std::min(maxDistance, 1e6f);
    RayCallback cb;
    cb.mask = layerMask;
    cb.hitTriggers = q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
    cb.from = ToBt(origin);
    cb.to = ToBt(origin + dir * dist);
    impl_->world->rayTest(cb.from, cb.to, cb);
    if (!cb.collider) return false;
    hit.collider = cb.collider;
    hit.distance = static_cast<float>(cb.m_closestHitFraction) * dist;
    hit.point = origin + dir * hit.distance;
    hit.normal = glm::normalize(ToGlm(cb.normal));
    return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask,
                                                   QueryTriggerInteraction q) {
    impl_->Flush();
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    OverlapCallback cb;
    cb.probe = &probe;
    cb.mask = layerMask;
    cb.hitTriggers = q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
    impl_->world->contactTest(&probe, cb);
    return cb.found;
}

bool PhysicsWorld::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                              RaycastHit& hit, uint32_t layerMask, QueryTriggerInteraction q,
                              const std::function<bool(const Collider&)>& accept) {
    const float len = glm::length(direction);
    if (len < 1e-9f || !(maxDistance > 0)) return false;
    impl_->Flush();
    const glm::vec3 dir = direction / len;
    const float dist = std::min(maxDistance, 1e5f);
    btSphereShape sphere(std::max(radius, 1e-3f));
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * dist);
    SweepCallback cb(from, to);
    cb.mask = layerMask;
    cb.hitTriggers = q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
    cb.accept = &accept;
    impl_->world->convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                  btTransform(btQuaternion::getIdentity(), to), cb);
    if (!cb.collider || !cb.hasHit()) return false;
    hit.collider = cb.collider;
    hit.distance = static_cast<float>(cb.m_closestHitFraction) * dist;
    hit.point = ToGlm(cb.m_hitPointWorld);
    hit.normal = glm::length(ToGlm(cb.m_hitNormalWorld)) > 0 ? glm::normalize(ToGlm(cb.m_hitNormalWorld)) : -dir;
    return true;
}

std::vector<Collider*> PhysicsWorld::OverlapBounds(const glm::vec3& min, const glm::vec3& max, uint32_t layerMask,
                                                   QueryTriggerInteraction q) {
    struct Callback final : btBroadphaseAabbCallback {
        uint32_t mask = kAllLayers;
        bool hitTriggers = true;
        std::vector<Collider*> found;
        void Add(Collider* c) {
            if (c && LayerOk(c, mask)) found.push_back(c);
        }
        bool process(const btBroadphaseProxy* proxy) override {
            if (!Queryable(proxy, hitTriggers)) return true;
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o->getUserIndex() == kKindCollider) Add(ResolveCollider(o, -1));
            else
                for (const ColliderProxy* solid : static_cast<BodyProxy*>(o->getUserPointer())->solids) Add(solid->collider);
            return true;
        }
    } cb;
    cb.mask = layerMask;
    cb.hitTriggers = q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
    impl_->broadphase.aabbTest(ToBt(glm::min(min, max)), ToBt(glm::max(min, max)), cb);
    return std::move(cb.found);
}

bool PhysicsWorld::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                              RaycastHit& hit, const std::vector<Ref<Collider>>& candidates, QueryTriggerInteraction q,
                              const std::function<bool(const Collider&)>& accept) {
    const float len = glm::length(direction);
    if (len < 1e-9f || !(maxDistance > 0)) return false;
    const glm::vec3 dir = direction / len;
    const float dist = std::min(maxDistance, 1e5f);
    const float r = std::max(radius, 1e-3f);
    btSphereShape sphere(r);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * dist);
    const btTransform fromPose(btQuaternion::getIdentity(), from), toPose(btQuaternion::getIdentity(), to);
    const btVector3 reach(r, r, r);
    btVector3 sweepMin = from, sweepMax = from;
    sweepMin.setMin(to);
    sweepMax.setMax(to);
    sweepMin -= reach;
    sweepMax += reach;
    const bool hitTriggers = q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
    btCollisionWorld::ClosestConvexResultCallback cb(from, to);
    Collider* nearest = nullptr;
    for (const Ref<Collider>& ref : candidates) {
        Collider* c = ref.Get();
        const ColliderProxy* p = c ? c->proxy_ : nullptr;
        if (!p || p->world != this || !p->shape || (p->trigger && !hitTriggers)) continue;
        btCollisionObject* o = p->object ? p->object.get() : p->body && p->body->inWorld ? p->body->body.get() : nullptr;
        if (!o || (accept && !accept(*c))) continue;
        const btTransform pose = ShapePose(*c);
        btVector3 lo, hi;
        p->shape->getAabb(pose, lo, hi);
        if (!TestAabbAgainstAabb2(lo, hi, sweepMin, sweepMax)) continue;
        const btScalar before = cb.m_closestHitFraction;
        // No penetration allowed, as in the world's sweep.
        btCollisionWorld::objectQuerySingle(&sphere, fromPose, toPose, o, p->shape.get(), pose, cb, 0);
        if (cb.m_closestHitFraction < before) nearest = c;
    }
    if (!nearest) return false;
    hit.collider = nearest;
    hit.distance = static_cast<float>(cb.m_closestHitFraction) * dist;
    hit.point = ToGlm(cb.m_hitPointWorld);
    hit.normal = glm::length(ToGlm(cb.m_hitNormalWorld)) > 0 ? glm::normalize(ToGlm(cb.m_hitNormalWorld)) : -dir;
    return true;
}

// ---- Physics facade --------------------------------------------------------

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                      uint32_t layerMask, QueryTriggerInteraction q) {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w && w->Raycast(origin, direction, maxDistance, hit, layerMask, q);
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, uint32_t layerMask,
                      QueryTriggerInteraction q) {
    RaycastHit hit;
    return Raycast(origin, direction, maxDistance, hit, layerMask, q);
}

bool Physics::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                         RaycastHit& hit, uint32_t layerMask, QueryTriggerInteraction q,
                         const std::function<bool(const Collider&)>& accept) {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w && w->SphereCast(origin, radius, direction, maxDistance, hit, layerMask, q, accept);
}

std::vector<Collider*> Physics::OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask,
                                              QueryTriggerInteraction q) {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w ? w->OverlapSphere(center, radius, layerMask, q) : std::vector<Collider*>{};
}

std::vector<Collider*> Physics::OverlapBounds(const glm::vec3& min, const glm::vec3& max, uint32_t layerMask,
                                              QueryTriggerInteraction q) {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w ? w->OverlapBounds(min, max, layerMask, q) : std::vector<Collider*>{};
}

bool Physics::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                         RaycastHit& hit, const std::vector<Ref<Collider>>& candidates, QueryTriggerInteraction q,
                         const std::function<bool(const Collider&)>& accept) {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w && w->SphereCast(origin, radius, direction, maxDistance, hit, candidates, q, accept);
}

void Physics::SyncTransforms() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->SyncTransforms();
}

glm::vec3 Physics::gravity() {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w ? w->gravity() : glm::vec3(0, -9.81f, 0);
}

// ---- Collision, RaycastHit -------------------------------------------------

GameObject* Collision::gameObject() const { return collider ? collider->gameObject() : nullptr; }
Transform* Collision::transform() const { return collider ? collider->transform() : nullptr; }
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }

}  // namespace platform
