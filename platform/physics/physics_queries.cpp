// What a PhysicsWorld answers about where things are: rays, sweeps and
// overlaps, and the Physics calls that ask the current world.
#include <algorithm>
#include <functional>

#include "platform/core/game_object.h"
#include "platform/physics/physics_world_impl.h"

namespace platform {

using namespace detail;
using bt::ToBt;
using bt::ToGlm;

namespace {

// Layers outside 0 to 31 pass every mask, because shifting 1u by such an amount is undefined.
// Layer 8 tests bit 0x100, so a mask of 0x1 refuses it.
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
    // BuildCollider sets this flag on trigger colliders, so the flag alone tells a trigger from a
    // solid here.
    return hitTriggers || !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

// The collider a ray or sweep result names when the query takes it: on a
// wanted layer and nearer than the best so far.
Collider* Candidate(const btCollisionObject* o, const btCollisionWorld::LocalShapeInfo* shape, uint32_t mask,
                    btScalar fraction, btScalar closest) {
    // Bullet gives no shape info for a plain single shape, and -1 then says that there is no child
    // index to resolve.
    Collider* c = ResolveCollider(o, shape ? shape->m_triangleIndex : -1);
    // The comparison is strict, so of two hits at the same fraction the one reported first stays.
    return c && LayerOk(c, mask) && fraction < closest ? c : nullptr;
}

// Keeps the nearest accepted hit. m_closestHitFraction starts at 1 and only shrinks: with hits at
// 0.6, then 0.3 on a refused layer, then 0.5, the result is 0.5.
struct RayCallback final : btCollisionWorld::RayResultCallback {
    uint32_t mask = kAllLayers;
    bool hitTriggers = true;
    btVector3 from, to;
    btVector3 normal{0, 0, 0};
    Collider* collider = nullptr;

    // This replaces Bullet's own group and mask test, so the collision groups of the world have no
    // say in what a query finds.
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Queryable(proxy, hitTriggers); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        Collider* c = Candidate(r.m_collisionObject, r.m_localShapeInfo, mask, r.m_hitFraction, m_closestHitFraction);
        // Handing back the unchanged fraction leaves the ray at its present length, so a refused
        // collider does not hide what lies behind it.
        if (!c) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        // The base class's hasHit() looks at this member, so it has to be set along with our own
        // collider.
        m_collisionObject = r.m_collisionObject;
        collider = c;
        // A normal given in the object's space needs only the object's rotation, since a direction
        // has no position to move.
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

// Gathers what the probe touches. Bullet reports single contact points, so one collider can come
// up several times and is listed once.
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
        // Bullet can report points of shapes that are near but still apart. A positive distance is
        // such a gap, while exactly 0 counts as touching.
        if (cp.getDistance() > 0) return 0;
        // The pair may arrive in either order. The collider wanted is on the side that is not the
        // probe, and the child index must come from that same side.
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
    // Borrowed from the caller, so it must outlive the sweep. A null pointer and an empty function
    // both mean that every candidate is taken.
    const std::function<bool(const Collider&)>* accept = nullptr;
    Collider* collider = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override { return Queryable(proxy, hitTriggers); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        Collider* c = Candidate(r.m_hitCollisionObject, r.m_localShapeInfo, mask, r.m_hitFraction, m_closestHitFraction);
        if (!c) return m_closestHitFraction;
        // The filter is asked last, only about a collider that would become the new nearest. A
        // refusal leaves the closest fraction alone, so a collider farther along can still win.
        if (accept && *accept && !(*accept)(*c)) return m_closestHitFraction;
        collider = c;
        // The base method stores the fraction, the object and the hit point, and turns the normal
        // into world space when needed.
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
};

}  // namespace

// Finds the nearest collider along the ray. On a false return, `hit` is left as it was.
bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                           uint32_t layerMask, QueryTriggerInteraction q) {
    const float len = glm::length(direction);
    // A direction without length cannot be normalised. The negated comparison also turns away a
    // NaN distance, which `maxDistance <= 0` would let through.
    if (len < 1e-9f || !(maxDistance > 0)) return false;
    // Brings edited collider and body settings into Bullet before asking. It does not go looking
    // for moved transforms, which SyncTransforms and the step do.
    impl_->Flush();
    const glm::vec3 dir = direction / len;
    // The cap keeps the end point finite: an infinite distance times a zero component of the
    // direction would be NaN.
    const float dist = std::min(maxDistance, 1e6f);
    RayCallback cb;
    cb.mask = layerMask;
    // Collide always includes triggers and UseGlobal follows the world's own switch. Any other
    // value leaves them out.
    cb.hitTriggers = q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
    cb.from = ToBt(origin);
    cb.to = ToBt(origin + dir * dist);
    impl_->world->rayTest(cb.from, cb.to, cb);
    if (!cb.collider) return false;
    hit.collider = cb.collider;
    // The fraction is a share of the capped length, so 0.25 of a 40 unit ray is 10 units.
    hit.distance = static_cast<float>(cb.m_closestHitFraction) * dist;
    hit.point = origin + dir * hit.distance;
    hit.normal = glm::normalize(ToGlm(cb.normal));
    return true;
}

// Tests real shapes, not just their boxes, and returns plain pointers that the caller does not
// own.
std::vector<Collider*> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask,
                                                   QueryTriggerInteraction q) {
    impl_->Flush();
    // A zero or negative radius becomes a tiny sphere, which makes the call a point test.
    btSphereShape sphere(std::max(radius, 1e-4f));
    // The probe lives on the stack and is never added to the world. It points at `sphere`, which
    // therefore has to be declared before it.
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

// Moves a sphere along the direction and reports its first hit. The distance is how far the centre
// travels: radius 0.5 dropped from height 5 onto a floor at 0 gives about 4.5, with the hit point
// at about 0.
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
    // Normalising a zero vector would give NaN, so without a usable normal the hit is said to face
    // back along the sweep.
    hit.normal = glm::length(ToGlm(cb.m_hitNormalWorld)) > 0 ? glm::normalize(ToGlm(cb.m_hitNormalWorld)) : -dir;
    return true;
}

// Compares bounding boxes only, so a collider can be returned whose shape does not reach into the
// bounds. A body that matches brings in all its solid colliders, even those far from the bounds.
std::vector<Collider*> PhysicsWorld::OverlapBounds(const glm::vec3& min, const glm::vec3& max, uint32_t layerMask,
                                                   QueryTriggerInteraction q) {
    struct Callback final : btBroadphaseAabbCallback {
        uint32_t mask = kAllLayers;
        bool hitTriggers = true;
        std::vector<Collider*> found;
        // No search for duplicates is needed: a collider has either an object of its own or a
        // place among one body's solids, not both.
        void Add(Collider* c) {
            if (c && LayerOk(c, mask)) found.push_back(c);
        }
        bool process(const btBroadphaseProxy* proxy) override {
            if (!Queryable(proxy, hitTriggers)) return true;
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            // The kind decides what the user pointer holds, a ColliderProxy or a BodyProxy, so it
            // must be checked before the cast.
            if (o->getUserIndex() == kKindCollider) Add(ResolveCollider(o, -1));
            else
                for (const ColliderProxy* solid : static_cast<BodyProxy*>(o->getUserPointer())->solids) Add(solid->collider);
            return true;
        }
    } cb;
    cb.mask = layerMask;
    cb.hitTriggers = q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
    // Sorting each axis lets the caller pass any two opposite corners.
    impl_->broadphase.aabbTest(ToBt(glm::min(min, max)), ToBt(glm::max(min, max)), cb);
    return std::move(cb.found);
}

// Sweeps against the given colliders one by one instead of asking the world, so its cost grows
// with the list. There is no layer mask here; the caller narrows by list and filter.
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
    // The box around the whole sweep: from height 5 to -5 with radius 0.5 it spans -5.5 to 5.5 in
    // height and -0.5 to 0.5 across.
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
        // Passes over colliders that are gone, not live, in another world or without a shape, and
        // over triggers when those are unwanted.
        if (!p || p->world != this || !p->shape || (p->trigger && !hitTriggers)) continue;
        // A trigger or a bodiless collider has its own object. A solid on a body borrows the
        // body's, and only while that is in the world.
        btCollisionObject* o = p->object ? p->object.get() : p->body && p->body->inWorld ? p->body->body.get() : nullptr;
        // Unlike in the world's sweep, the filter runs before any geometry test, so it is also
        // asked about colliders the sphere never meets.
        if (!o || (accept && !accept(*c))) continue;
        const btTransform pose = ShapePose(*c);
        btVector3 lo, hi;
        p->shape->getAabb(pose, lo, hi);
        if (!TestAabbAgainstAabb2(lo, hi, sweepMin, sweepMax)) continue;
        // One callback serves all candidates. Its fraction drops only when this one is nearer than
        // those before it, which is how the winner is known.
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
    // Without a current world nothing is hit and `hit` stays untouched.
    PhysicsWorld* w = PhysicsWorld::Current();
    return w && w->Raycast(origin, direction, maxDistance, hit, layerMask, q);
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, uint32_t layerMask,
                      QueryTriggerInteraction q) {
    // For callers who want only yes or no, the details go into a local that is thrown away.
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
    // With no world to ask, the usual downward 9.81 is reported instead of zero.
    return w ? w->gravity() : glm::vec3(0, -9.81f, 0);
}

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? collider->transform() : nullptr; }

}  // namespace platform
