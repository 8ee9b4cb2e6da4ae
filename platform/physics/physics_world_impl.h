#pragma once
// What a PhysicsWorld keeps and the steps it takes: building, stepping,
// delivering contacts and answering queries. Private to the physics module.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physics/pair_index.h"
#include "platform/physics/physics_internal.h"

namespace platform::detail {

inline BodyProxy* OwnerOf(const btCollisionObject* o) {
    if (!o) return nullptr;
    if (o->getUserIndex() == kKindBody) return static_cast<BodyProxy*>(o->getUserPointer());
    if (o->getUserIndex() == kKindCollider) return static_cast<ColliderProxy*>(o->getUserPointer())->body;
    return nullptr;
}

// The collider behind a collision object, given the compound child index
// Bullet reports for bodies.
inline Collider* ResolveCollider(const btCollisionObject* o, int childIndex) {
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

// Where a collider's shape sits in the world, `t` being its Transform.
inline btTransform ShapePose(const Collider& c, const Transform* t) {
    return bt::ToBt(t->TransformPoint(c.center), t->rotation());
}
inline btTransform ShapePose(const Collider& c) { return ShapePose(c, c.transform()); }
// Placed each step: the Transform as the proxy keeps it (no walk through
// the component and its object to reach it).
inline btTransform ShapePose(const ColliderProxy& p) { return ShapePose(*p.collider, p.transform); }


struct PairEvent {
    PairKey key;
    Ref<Collider> a, b;
    bool trigger = false;
    Collision ab;  // told to a about b
    Collision ba;
};

enum class Phase { Enter, Stay, Exit };

// What the world last built a collider from, checked each step for edits
// made by code. Kept in one array, in the order of the world's collider
// list, so that the check reads it straight through and touches nothing
// but the collider itself.
struct ColliderSnapshot {
    Collider* collider = nullptr;
    ColliderProxy* proxy = nullptr;
    Collider::ShapeKey key;
    float friction = 0.5f, bounciness = 0;
    bool trigger = false;
    bool ownObject = false;  // static solids and all triggers
};

}  // namespace platform::detail

namespace platform {

struct PhysicsWorld::Impl {
    using BodyProxy = detail::BodyProxy;
    using ColliderProxy = detail::ColliderProxy;
    using JointProxy = detail::JointProxy;
    using PairEvent = detail::PairEvent;
    using PairKey = detail::PairKey;
    using PairIndex = detail::PairIndex;
    using ColliderSnapshot = detail::ColliderSnapshot;
    using Phase = detail::Phase;

    PhysicsWorld* self;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    detail::PairFilter filter;
    std::vector<std::unique_ptr<ColliderProxy>> colliders;
    std::vector<detail::ColliderSnapshot> snapshots;  // one per collider, same order
    uint64_t checkedEdits = ~uint64_t{0};             // ColliderEdits() at the last look
    std::vector<ColliderProxy*> triggers;             // placed from their Transforms each step
    bool triggersDirty = true;                        // colliders came, went or were rebuilt
    std::vector<std::unique_ptr<BodyProxy>> bodies;
    std::vector<std::unique_ptr<JointProxy>> joints;
    std::vector<BodyProxy*> sorted;  // parents before children
    bool sortDirty = true;
    bool jointsDirty = false;
    std::vector<std::unique_ptr<btCollisionShape>> graveyard;
    std::vector<PhysicsStepListener*> listeners;
    std::vector<PairEvent> pairs;  // overlaps of the last step
    PairIndex pairIndex;
    // The step before's overlaps while this step's are delivered, and the
    // buffers reused for collecting them (kept to avoid per-step allocation).
    std::vector<PairEvent> previous;
    PairIndex previousIndex;
    struct Delivery {
        const PairEvent* event;
        Phase phase;
    };
    std::vector<Delivery> deliveries;
    bool delivering = false;
    std::vector<uint64_t> droppedWhileDelivering;
    explicit Impl(PhysicsWorld* s, const PhysicsWorldDesc& desc) : self(s) {
        world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &config);
        world->setGravity(bt::ToBt(desc.gravity));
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

    static BodyProxy* FindBody(const Collider* c);
    void BuildCollider(ColliderProxy* p, BodyProxy* body);
    void UnbuildCollider(ColliderProxy* p);
    void RebuildCollider(ColliderProxy* p);
    // Records what `p` was just built from in its snapshot.
    void Snapshot(ColliderProxy* p);
    void ReattachSubtree(GameObject* root);

    // -- bodies -------------------------------------------------------------

    void AddToWorld(BodyProxy* bp);
    void RemoveFromWorld(BodyProxy* bp);
    void ApplyGravity(BodyProxy* bp);
    void ApplyMass(BodyProxy* bp);
    void ApplyCcd(BodyProxy* bp);

    // Reads the Rigidbody's fields; re-adds the body when its kind changes.
    void ApplySettings(BodyProxy* bp);
    void RebuildCompound(BodyProxy* bp);
    void FindEditedColliders();
    void Flush();

    // -- joints -------------------------------------------------------------

    void UnbuildJoint(JointProxy* jp);
    void BuildJoints();

    // -- per step -----------------------------------------------------------

    void SyncTrigger(ColliderProxy* p);
    void SyncFromTransforms();
    void WriteBack();
    void Step(float dt);

    // -- callbacks ----------------------------------------------------------

    static glm::vec3 PreVelocity(const Collider* c);
    void CollectAndDeliver();
    bool Live(const Ref<Collider>& c) const { return c && c->proxy_ && c->proxy_->world == self; }

    static void DeliverTo(GameObject* go, Collider* other, bool trigger, Phase phase, const Collision& col);
    static void Deliver(Collider* self, Collider* other, bool trigger, Phase phase, const Collision& col);
    void DropPairsOf(const Collider* c);
    void DropPairsOf(uint64_t id);
};

}  // namespace platform
