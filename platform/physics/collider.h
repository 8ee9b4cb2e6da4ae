#pragma once
// Colliders: box, sphere and capsule shapes (and sets of boxes) on a
// GameObject. A collider
// belongs to the nearest enabled Rigidbody on its object or above it; one
// without any is static. Units: metres, in the object's local frame (the
// object's lossy scale scales the shape, as an editor would).
//
// Changes to `isTrigger`, `center` and the size fields take effect at the
// next physics step (assign them whole: see collider_setting.h). A static collider is placed from its Transform when it
// is enabled; after moving one by code, call Physics::SyncTransforms (or give
// it a kinematic Rigidbody). Triggers are re-placed from their Transform
// every step.
//
// Disabling a collider, or deactivating or destroying its object, ends its
// contacts and overlaps silently: no OnTriggerExit or OnCollisionExit is sent,
// as in the engine these semantics follow. Enabling it again while it still
// overlaps sends OnTriggerEnter again.
#include <array>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/physics/collider_setting.h"

class btCollisionShape;

namespace platform {

class Rigidbody;
class PhysicsWorld;
namespace detail {
struct ColliderProxy;
}

/// Axis-aligned box, world metres.
struct Bounds {
    glm::vec3 min{0};
    glm::vec3 max{0};
    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 size() const { return max - min; }
    bool Contains(const glm::vec3& p) const {
        return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
    }
};

class Collider : public Behaviour {
public:
    ~Collider() override;

    /// Overlaps only: reports OnTriggerEnter/Stay/Exit and pushes nothing.
    ColliderSetting<bool> isTrigger = false;
    /// Centre of the shape in the object's local frame, metres.
    ColliderVector center{0, 0, 0};
    /// Coulomb friction coefficient and restitution (0 = no bounce).
    ColliderSetting<float> friction = 0.5f;
    ColliderSetting<float> bounciness = 0.0f;

    /// The Rigidbody this collider moves with, or nullptr when static.
    Rigidbody* attachedRigidbody() const;
    /// World-space bounds as the physics world last placed it; empty bounds
    /// at the object's position while not in a world.
    Bounds bounds() const;
    /// The point on (or in) the collider closest to `point`, world metres.
    glm::vec3 ClosestPoint(const glm::vec3& point) const;

    void OnEnable() override;
    void OnDisable() override;

    /// What the shape depends on; the world rebuilds the shape when it changes.
    struct ShapeKey {
        int kind = 0;
        std::array<float, 7> values{};
        bool operator==(const ShapeKey&) const = default;
    };
    virtual ShapeKey shapeKey() const = 0;
    /// A Bullet shape for this collider at `scale`, centred on the origin
    /// (the centre offset is applied by the world). Owned by the caller.
    virtual std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& scale) const = 0;

private:
    friend class PhysicsWorld;
    detail::ColliderProxy* proxy_ = nullptr;
};

class BoxCollider final : public Collider {
public:
    /// Full extents, metres.
    ColliderVector size{1, 1, 1};
    ShapeKey shapeKey() const override;
    std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& scale) const override;
};

/// A fixed set of boxes as one collider: scenery placed by the hundred
/// (tree trunks) costs one component, one shape check a step and one
/// broadphase entry instead of one of each per box. Boxes are in the
/// object's local frame, offset by `center`; queries and contacts report
/// the set as a whole. Meant for static scenery. The set changes only
/// through SetBoxes (the shape is rebuilt at the next step); an empty set
/// touches nothing.
class BoxSetCollider final : public Collider {
public:
    struct Box {
        glm::vec3 center{0};
        /// Full extents, metres.
        glm::vec3 size{1, 1, 1};
    };
    void SetBoxes(std::vector<Box> boxes);
    const std::vector<Box>& boxes() const { return boxes_; }
    ShapeKey shapeKey() const override;
    std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& scale) const override;

private:
    std::vector<Box> boxes_;
    int revision_ = 0;
};

class SphereCollider final : public Collider {
public:
    ColliderSetting<float> radius = 0.5f;
    ShapeKey shapeKey() const override;
    std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& scale) const override;
};

class CapsuleCollider final : public Collider {
public:
    ColliderSetting<float> radius = 0.5f;
    /// Total height including both caps, metres.
    ColliderSetting<float> height = 2.0f;
    /// Axis of the capsule: 0 = X, 1 = Y, 2 = Z.
    ColliderSetting<int> direction = 1;
    ShapeKey shapeKey() const override;
    std::unique_ptr<btCollisionShape> CreateShape(const glm::vec3& scale) const override;
};

}  // namespace platform
