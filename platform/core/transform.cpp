/*
 * Works out world poses from the local position, rotation and scale that each node stores. No
 * world value is cached, so world reads walk the parent chain upwards, and world writes solve for
 * the local value against the parent's current pose. Points go through ToWorld and ToLocal,
 * rotations through rotation() and SetRotation, and the Euler and LookAt calls end in those same
 * setters. The hierarchy is kept twice, as child pointers here and as owning entries in the
 * GameObject, and both lists must hold the same order.
 */
#include "platform/core/transform.h"

#include <algorithm>
#include <cmath>
#include <span>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/debug.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace platform {
namespace {

// Brings an angle into [0, 360): -90 gives 270. The last test is needed because adding 360 to a
// tiny negative such as -0.00001 rounds to exactly 360 in a float; that, and values a hair below
// 360, become 0.
float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 360.0f - 1e-4f) d = 0;
    return d;
}

// Applied to a point, the product scales first, then turns, then moves, the same order as one
// level of ToWorld.
glm::mat4 Trs(const glm::vec3& t, const glm::quat& r, const glm::vec3& s) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), t) * glm::mat4_cast(r);
    return glm::scale(m, s);
}

// A point through `t` and its ancestors: what the chain of matrices does,
// level by level, without building them (positions are read every step for
// every body and collider).
glm::vec3 ToWorld(const Transform* t, glm::vec3 p) {
    for (; t; t = t->parent()) p = t->localPosition() + t->localRotation() * (t->localScale() * p);
    return p;
}

// The reverse: from the root down, undo each level's move, turn and scale,
// for each of `points` in place (the chain is walked once for all).
void ToLocal(const Transform* t, std::span<glm::vec3> points) {
    // The chain lives in a fixed array on the stack, so usual depths need no heap allocation.
    constexpr int kInline = 32;
    const Transform* chain[kInline];
    int n = 0;
    const Transform* deeper = nullptr;
    for (const Transform* a = t; a; a = a->parent()) {
        if (n == kInline) {
            deeper = a;  // a deep hierarchy: its upper part first, recursively
            break;
        }
        chain[n++] = a;
    }
    // With 40 levels the array holds the lowest 32, and this call undoes the top 8 first. The
    // root's level has to be undone before those below it, so it must run ahead of the loop.
    if (deeper) ToLocal(deeper, points);
    for (int i = n - 1; i >= 0; --i) {
        const Transform* a = chain[i];
        const glm::quat undo = glm::inverse(a->localRotation());
        for (glm::vec3& p : points) p = (undo * (p - a->localPosition())) / a->localScale();
    }
}

glm::vec3 ToLocal(const Transform* t, glm::vec3 p) {
    ToLocal(t, std::span<glm::vec3>(&p, 1));
    return p;
}

}  // namespace

// The rightmost factor acts first, which gives the order Z, X, Y. QuatToEuler relies on this same
// product, so change them together.
glm::quat EulerToQuat(const glm::vec3& degrees) {
    const glm::vec3 r = glm::radians(degrees);
    const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

// For this product the element read as r12 equals -sin(x), so x comes from an arcsine and the
// other two angles from ratios in which cos(x) cancels out.
glm::vec3 QuatToEuler(const glm::quat& q) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]; R = Ry * Rx * Rz.
    const float r12 = m[2][1];
    float x, y, z;
    if (std::fabs(r12) < 0.99999f) {
        x = std::asin(-r12);
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // With x at about +90 or -90 degrees, Y and Z turn about the same line and only their
        // combination is known. Z is set to 0 and Y takes the whole turn.
        x = r12 < 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

glm::mat4 Transform::localToWorldMatrix() const {
    glm::mat4 local = Trs(localPosition_, localRotation_, localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

// The walk starts at the parent because localPosition_ is already in the parent's space. A local
// (1, 0, 0) under an unrotated root at (10, 0, 0) with scale 2 gives 2 * 1 + 10, so (12, 0, 0).
glm::vec3 Transform::position() const { return parent_ ? ToWorld(parent_, localPosition_) : localPosition_; }

glm::quat Transform::rotation() const {
    if (!parent_) return localRotation_;
    glm::quat q = localRotation_;
    // Each ancestor multiplies from the left, so its turn is applied after those below it.
    for (const Transform* t = parent_; t; t = t->parent_) q = t->localRotation_ * q;
    return glm::normalize(q);
}

void Transform::SetPosition(const glm::vec3& p) { localPosition_ = parent_ ? ToLocal(parent_, p) : p; }

void Transform::SetRotation(const glm::quat& q) {
    // Taking the parent's world rotation off the left leaves the local part, so that rotation()
    // gives q back.
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    // Both setters depend on the parent's pose alone, so neither call disturbs the other's result.
    SetPosition(p);
    SetRotation(q);
}

glm::vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

glm::vec3 Transform::eulerAngles() const { return QuatToEuler(rotation()); }
glm::vec3 Transform::localEulerAngles() const { return QuatToEuler(localRotation_); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(EulerToQuat(degrees)); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) { localRotation_ = EulerToQuat(degrees); }

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    glm::vec3 dir = target - position();
    // A target within about a millionth of a unit gives no direction, so the rotation stays as it
    // is.
    if (glm::dot(dir, dir) < 1e-12f) return;
    const glm::vec3 f = glm::normalize(dir);
    glm::vec3 r = glm::cross(worldUp, f);
    // With the default worldUp the first cross product vanishes here; crossing with +Z instead
    // makes the object's up point along +Z, whether it looks up or down.
    if (glm::dot(r, r) < 1e-12f) r = glm::cross(glm::vec3(0, 0, 1), f);  // looking straight up or down
    r = glm::normalize(r);
    const glm::vec3 u = glm::cross(f, r);
    // The three columns are where the local X, Y and Z axes end up in the world.
    SetRotation(glm::quat_cast(glm::mat3(r, u, f)));
}

void Transform::LookAt(const Transform& target, const glm::vec3& worldUp) { LookAt(target.position(), worldUp); }

void Transform::Rotate(const glm::vec3& eulerDegrees, Space relativeTo) {
    const glm::quat delta = EulerToQuat(eulerDegrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    // The world case goes through SetRotation to be converted back to a local value.
    if (relativeTo == Space::Self)
        localRotation_ = glm::normalize(localRotation_ * delta);
    else
        SetRotation(delta * rotation());
}

void Transform::Rotate(const glm::vec3& axis, float degrees, Space relativeTo) {
    if (glm::dot(axis, axis) < 1e-12f) return;
    const glm::quat delta = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    if (relativeTo == Space::Self)
        localRotation_ = glm::normalize(localRotation_ * delta);
    else
        SetRotation(delta * rotation());
}

void Transform::Translate(const glm::vec3& delta, Space relativeTo) {
    // In Self space the step is turned by the rotation but not scaled, so its length stays in
    // world units.
    SetPosition(position() + (relativeTo == Space::Self ? rotation() * delta : delta));
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const { return ToWorld(this, p); }
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const { return ToLocal(this, p); }
void Transform::InverseTransformPoints(std::span<glm::vec3> points) const { ToLocal(this, points); }
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const { return rotation() * d; }
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const {
    return glm::inverse(rotation()) * d;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) {
        Debug::LogError(gameObject()->name + ": child " + std::to_string(index) + " requested but it has " +
                        std::to_string(childCount()) + " children");
        return nullptr;
    }
    return children_[static_cast<size_t>(index)];
}

// Each name takes the first matching child and does not go back: if two children are called Arm
// and only the second has a Hand, "Arm/Hand" gives nullptr. An empty path gives nullptr too, and
// one trailing slash is ignored.
Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : current->children_)
            if (c->gameObject()->name == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        current = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return current == this ? nullptr : const_cast<Transform*>(current);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) {
        const auto& roots = gameObject()->scene()->GetRootGameObjects();
        for (size_t i = 0; i < roots.size(); ++i)
            if (roots[i] == gameObject()) return static_cast<int>(i);
        return 0;
    }
    for (size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i] == this) return static_cast<int>(i);
    return 0;
}

// Roots are left alone, since their order belongs to the scene.
void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    GameObject* p = parent_->gameObject();
    const int from = GetSiblingIndex();
    const int last = parent_->childCount() - 1;
    const int to = std::clamp(index, 0, last);
    if (from == to) return;
    // One index serves both lists, so each change is made to both. As the insert follows the
    // erase, `to` is the final position: moving B to 3 in A B C D gives A C D B.
    auto owned = std::move(p->ownedChildren_[static_cast<size_t>(from)]);
    p->ownedChildren_.erase(p->ownedChildren_.begin() + from);
    parent_->children_.erase(parent_->children_.begin() + from);
    p->ownedChildren_.insert(p->ownedChildren_.begin() + to, std::move(owned));
    parent_->children_.insert(parent_->children_.begin() + to, this);
}

// A transform counts as its own child here, which is how SetParent also refuses to parent a node
// to itself.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

std::string Transform::GetPath() const {
    std::string path = gameObject()->name;
    for (const Transform* t = parent_; t; t = t->parent_) path = t->gameObject()->name + "/" + path;
    return path;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(this)) {
        Debug::LogError(gameObject()->name + ": cannot be parented under its own child " +
                        newParent->gameObject()->name);
        return;
    }
    // The world pose has to be read before detaching, while the old parent chain is still in
    // place.
    const glm::vec3 worldPos = position();
    const glm::quat worldRot = rotation();
    const glm::vec3 worldScale = lossyScale();
    GameObject* self = gameObject();

    std::unique_ptr<GameObject> owned = self->DetachFromOwner();
    if (!owned) return;
    self->AttachToOwner(std::move(owned), newParent);

    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
        // Dividing by the new parent's scale keeps the world scale: 6 under a parent of 2 becomes
        // 3. An axis where the parent's scale is 0 takes the world value undivided.
        localScale_ = glm::vec3(ps.x != 0 ? worldScale.x / ps.x : worldScale.x,
                                ps.y != 0 ? worldScale.y / ps.y : worldScale.y,
                                ps.z != 0 ? worldScale.z / ps.z : worldScale.z);
    }
    // Sent last, once the new parent and the local values are settled, and also when the world
    // pose is not kept.
    if (Engine* e = Engine::Current()) e->OnActivationChanged(self);
}

}  // namespace platform
