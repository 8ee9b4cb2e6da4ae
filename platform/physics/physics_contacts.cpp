// How a PhysicsWorld tells the colliders what touched them: the step's
// contact manifolds gathered into pairs, then enter, stay and exit told to
// both sides.
#include "platform/core/game_object.h"
#include "platform/physics/physics_world_impl.h"

namespace platform {

using namespace detail;
using bt::ToGlm;

namespace {

// Triggers count only real overlap; solid contacts within a small slop count
// as touching so that resting contacts do not flicker between steps.
constexpr float kTriggerOverlap = 0.0f;
constexpr float kContactSlop = 0.02f;

}  // namespace

glm::vec3 PhysicsWorld::Impl::PreVelocity(const Collider* c) {
    if (!c->proxy_ || !c->proxy_->body) return glm::vec3(0);
    return c->proxy_->body->preStepVelocity;
}

void PhysicsWorld::Impl::CollectAndDeliver() {
    // Last step's overlaps become `previous`; this step's are gathered
    // into `pairs`, whose old storage is reused.
    std::swap(previous, pairs);
    std::swap(previousIndex, pairIndex);
    pairs.clear();
    pairIndex.Clear();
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
            const auto [at, added] = nowIndex.TryEmplace(key, now.size());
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
            PairEvent& e = now[at];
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
        if (!nowIndex.Contains(e.key)) deliveries.push_back({&e, Phase::Exit});
    for (const auto& e : now) deliveries.push_back({&e, previousIndex.Contains(e.key) ? Phase::Stay : Phase::Enter});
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
    previousIndex.Clear();
    for (uint64_t id : droppedWhileDelivering) DropPairsOf(id);
    droppedWhileDelivering.clear();
}

void PhysicsWorld::Impl::DeliverTo(GameObject* go, Collider* other, bool trigger, Phase phase, const Collision& col) {
    if (!go || !go->activeInHierarchy() || go->IsDestroyRequested() || go->contactTakers().empty()) return;
    // Only behaviours with callbacks of their own are told. Callbacks may
    // add components (walk by index) or destroy either side: both are held
    // from the first callback on.
    Ref<GameObject> guard;
    Ref<Collider> otherRef;
    bool called = false;
    for (size_t i = 0; (!called || guard) && i < go->contactTakers().size(); ++i) {
        Behaviour* b = go->contactTakers()[i];
        if (b->IsDestroyRequested()) continue;
        if (!called) {
            guard = go;
            otherRef = other;
            called = true;
        }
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

void PhysicsWorld::Impl::Deliver(Collider* self, Collider* other, bool trigger, Phase phase, const Collision& col) {
    GameObject* own = self->gameObject();
    Rigidbody* rb = self->attachedRigidbody();
    GameObject* bodyObject = rb ? rb->gameObject() : nullptr;
    if (!bodyObject || bodyObject == own) {
        DeliverTo(own, other, trigger, phase, col);
        return;
    }
    // The body's object is told too, unless the first callbacks end it.
    Ref<GameObject> bodyRef(bodyObject);
    Ref<Collider> selfRef(self);
    DeliverTo(own, other, trigger, phase, col);
    if (bodyRef && selfRef) DeliverTo(bodyRef.Get(), other, trigger, phase, col);
}

void PhysicsWorld::Impl::DropPairsOf(const Collider* c) {
    if (delivering) droppedWhileDelivering.push_back(c->GetInstanceID());
    else DropPairsOf(c->GetInstanceID());
}

void PhysicsWorld::Impl::DropPairsOf(uint64_t id) {
    bool any = false;
    for (auto& e : pairs)
        if (e.key.a == id || e.key.b == id) any = true;
    if (!any) return;
    std::erase_if(pairs, [&](const PairEvent& e) { return e.key.a == id || e.key.b == id; });
    pairIndex.Clear();
    for (size_t i = 0; i < pairs.size(); ++i) pairIndex.TryEmplace(pairs[i].key, i);
}

// ---- Collision ------------------------------------------------------------

GameObject* Collision::gameObject() const { return collider ? collider->gameObject() : nullptr; }
Transform* Collision::transform() const { return collider ? collider->transform() : nullptr; }

}  // namespace platform
