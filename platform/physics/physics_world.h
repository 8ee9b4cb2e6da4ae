#pragma once
// The physics world: one per engine, registered as an engine system. Each
// fixed step (see the frame order in platform/core/engine.cpp) it reads the
// bodies' fields and the Transforms that drive the simulation, steps Bullet
// once by exactly the fixed step, writes the dynamic bodies back to their
// Transforms and then delivers trigger and collision callbacks.
//
// Callbacks go to every behaviour on each object of the pair and on the
// object of its collider's Rigidbody (when that is another object), enabled
// or not, as long as the object is active. Enter is sent on the first step
// of an overlap, Stay on each later step, Exit on the step it ends. Trigger
// events need a Rigidbody on at least one side; collision events need a
// dynamic (non-kinematic) body on at least one side. Inside a callback any
// change is allowed (destroy, deactivate, enable colliders, instantiate);
// events of colliders disabled meanwhile are dropped.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/rigidbody.h"

class btDiscreteDynamicsWorld;

namespace platform {

/// One contact of a collision, world metres; `normal` points from the other
/// collider towards this one.
struct ContactPoint {
    glm::vec3 point{0};
    glm::vec3 normal{0, 1, 0};
    /// Negative when the shapes overlap.
    float separation = 0;
};

/// What a collision callback is told about the other side. Pointers are
/// valid for the duration of the call only.
struct Collision {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    /// Velocity of the other side minus this one's, before the step that
    /// resolved the contact, m/s.
    glm::vec3 relativeVelocity{0};
    std::array<ContactPoint, 4> contacts{};
    int contactCount = 0;

    GameObject* gameObject() const;
    Transform* transform() const;
    const ContactPoint& GetContact(int index) const { return contacts[static_cast<size_t>(index)]; }
};

enum class QueryTriggerInteraction {
    /// The world's `queriesHitTriggers`.
    UseGlobal,
    Ignore,
    Collide,
};

struct RaycastHit {
    glm::vec3 point{0};
    glm::vec3 normal{0};
    /// Metres from the ray origin.
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

/// Layer mask with every layer.
inline constexpr uint32_t kAllLayers = 0xffffffffu;

struct PhysicsWorldDesc {
    /// m/s².
    glm::vec3 gravity{0, -9.81f, 0};
    bool queriesHitTriggers = true;
};

/// Told before and after each step; for vehicles and controllers that drive
/// Bullet actions. Not owned by the world.
class PhysicsStepListener {
public:
    virtual ~PhysicsStepListener() = default;
    /// After FixedUpdate and the world's own sync, just before the step.
    virtual void OnPrePhysicsStep(float /*dt*/) {}
    /// After the step and the Transform write-back, before callbacks.
    virtual void OnPostPhysicsStep(float /*dt*/) {}
};

class PhysicsWorld final : public EngineSystem {
public:
    /// Registers with `engine`; must be destroyed before the engine. Picks
    /// up colliders and bodies already live in the engine's scenes.
    explicit PhysicsWorld(Engine& engine, const PhysicsWorldDesc& desc = {});
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The world of the current engine, or nullptr.
    static PhysicsWorld* Current();
    static PhysicsWorld* Of(const Engine* engine);

    void OnFixedStep(Engine& engine, float dt) override;

    glm::vec3 gravity() const;
    void SetGravity(const glm::vec3& g);
    bool queriesHitTriggers = true;

    /// Places every collider and body from its Transform now.
    void SyncTransforms();

    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                 uint32_t layerMask = kAllLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    /// Colliders overlapping a sphere (world metres), nearest body order not
    /// guaranteed.
    std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius, uint32_t layerMask = kAllLayers,
                                         QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    /// Sweeps a sphere of `radius` (metres) from `origin` along `direction`
    /// for up to `maxDistance`: the first collider it touches, with
    /// hit.distance how far the centre travelled and hit.point the contact.
    /// A collider the sphere overlaps at its start is reported (at distance
    /// 0) only when the sweep moves further into it. `accept`, when given,
    /// may turn colliders down (the caller's own vehicle).
    bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                    RaycastHit& hit, uint32_t layerMask = kAllLayers,
                    QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal,
                    const std::function<bool(const Collider&)>& accept = {});
    /// The colliders whose bounds touch the box from `min` to `max` (world
    /// metres), as the broadphase holds them: bounds, not shapes, and no
    /// flush of what changed since the last step or query. A cheap first cut
    /// for a caller that asks many small questions of one neighbourhood
    /// (the SphereCast over candidates below).
    std::vector<Collider*> OverlapBounds(const glm::vec3& min, const glm::vec3& max, uint32_t layerMask = kAllLayers,
                                         QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    /// SphereCast against `candidates` alone, each where its Transform stands
    /// now: no flush and no broadphase, so the cost is the candidates' and
    /// not the world's. Candidates that are gone, out of this world, or
    /// (unless `q` says so) triggers are skipped.
    bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                    RaycastHit& hit, const std::vector<Ref<Collider>>& candidates,
                    QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal,
                    const std::function<bool(const Collider&)>& accept = {});

    void AddStepListener(PhysicsStepListener* listener);
    void RemoveStepListener(PhysicsStepListener* listener);

    /// Every simulated body, in the order they entered the world.
    const std::vector<Rigidbody*>& rigidbodies() const { return bodyList_; }
    /// Steps simulated since creation.
    int64_t stepCount() const { return stepCount_; }
    /// The Bullet world, for actions that live inside it (vehicles).
    btDiscreteDynamicsWorld& bullet();
    Engine& engine() const { return *engine_; }

    // Used by the components.
    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void AddBody(Rigidbody* rb);
    void RemoveBody(Rigidbody* rb);
    void AddJoint(Joint* j);
    void RemoveJoint(Joint* j);

    struct Impl;

private:
    Engine* engine_;
    std::unique_ptr<Impl> impl_;
    std::vector<Rigidbody*> bodyList_;
    int64_t stepCount_ = 0;
};

/// Static facade over the current engine's world, as game code calls it.
/// With no world, queries find nothing.
class Physics {
public:
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                        uint32_t layerMask = kAllLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance = 1e6f,
                        uint32_t layerMask = kAllLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius,
                                                uint32_t layerMask = kAllLayers,
                                                QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                           RaycastHit& hit, uint32_t layerMask = kAllLayers,
                           QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal,
                           const std::function<bool(const Collider&)>& accept = {});
    static std::vector<Collider*> OverlapBounds(const glm::vec3& min, const glm::vec3& max,
                                                uint32_t layerMask = kAllLayers,
                                                QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                           RaycastHit& hit, const std::vector<Ref<Collider>>& candidates,
                           QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal,
                           const std::function<bool(const Collider&)>& accept = {});
    static void SyncTransforms();
    static glm::vec3 gravity();
};

}  // namespace platform
