#pragma once
// Position, rotation and scale of a GameObject, and its ordered children.
// Units: metres; angles in degrees where Euler angles appear. Axes: +X right,
// +Y up, +Z forward. Euler angles apply Z, then X, then Y.
#include <span>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/component.h"

namespace platform {

enum class Space { Self, World };

class Transform final : public Component {
public:
    glm::vec3 localPosition() const { return localPosition_; }
    glm::quat localRotation() const { return localRotation_; }
    glm::vec3 localScale() const { return localScale_; }
    void SetLocalPosition(const glm::vec3& p) { localPosition_ = p; }
    void SetLocalRotation(const glm::quat& q) { localRotation_ = glm::normalize(q); }
    void SetLocalScale(const glm::vec3& s) { localScale_ = s; }

    glm::vec3 position() const;
    glm::quat rotation() const;
    void SetPosition(const glm::vec3& p);
    void SetRotation(const glm::quat& q);
    void SetPositionAndRotation(const glm::vec3& p, const glm::quat& q);
    /// Product of the scales up the chain (exact when nothing is rotated).
    glm::vec3 lossyScale() const;

    /// Degrees, each in [0, 360).
    glm::vec3 eulerAngles() const;
    glm::vec3 localEulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    void SetLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 forward() const;
    glm::vec3 right() const;
    glm::vec3 up() const;

    /// Turns so that forward points at `target`; `worldUp` keeps the roll.
    void LookAt(const glm::vec3& target, const glm::vec3& worldUp = {0, 1, 0});
    void LookAt(const Transform& target, const glm::vec3& worldUp = {0, 1, 0});
    void Rotate(const glm::vec3& eulerDegrees, Space relativeTo = Space::Self);
    void Rotate(const glm::vec3& axis, float degrees, Space relativeTo = Space::Self);
    void Translate(const glm::vec3& delta, Space relativeTo = Space::Self);

    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    /// InverseTransformPoint of each, in place, walking the chain once.
    void InverseTransformPoints(std::span<glm::vec3> points) const;
    glm::vec3 TransformDirection(const glm::vec3& d) const;
    glm::vec3 InverseTransformDirection(const glm::vec3& d) const;

    Transform* parent() const { return parent_; }
    Transform* root();
    /// Keeps the world pose by default, as moving a node in an editor does.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    /// nullptr (and an error line) when `index` is out of range.
    Transform* GetChild(int index) const;
    /// Direct child by name, or a '/'-separated path of names.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    bool IsChildOf(const Transform* other) const;
    const std::vector<Transform*>& children() const { return children_; }

    /// "Root/Child/Leaf".
    std::string GetPath() const;

private:
    friend class GameObject;
    friend class Engine;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

/// Unity-style Euler (degrees; Z, then X, then Y) to a quaternion and back.
glm::quat EulerToQuat(const glm::vec3& degrees);
glm::vec3 QuatToEuler(const glm::quat& q);

}  // namespace platform
