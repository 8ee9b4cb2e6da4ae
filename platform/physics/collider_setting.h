#pragma once
// The settings of a collider that its shape is built from (size, radius,
// trigger flag, friction...). Each reads as its plain value; assigning one
// counts an edit, and a physics world looks over its colliders for changed
// shapes only at a step after an edit, instead of at every step.
//
// Only whole assignments count: a vector setting has no compound or
// per-element writes (`box->size = {2, 1, 2}`, not `box->size.x = 2`).
#include <cstdint>

#include <glm/glm.hpp>

namespace platform {

namespace detail {
/// Edits of any collider's settings so far, in every world.
uint64_t ColliderEdits();
void CountColliderEdit();
}  // namespace detail

template <class T>
class ColliderSetting {
public:
    ColliderSetting(T value = T{}) : value_(value) {}
    ColliderSetting& operator=(const T& value) {
        value_ = value;
        detail::CountColliderEdit();
        return *this;
    }
    ColliderSetting& operator=(const ColliderSetting& other) { return *this = other.value_; }
    operator const T&() const { return value_; }

private:
    T value_;
};

/// A vector setting: a glm::vec3 to read, assigned only as a whole.
class ColliderVector final : public glm::vec3 {
public:
    ColliderVector(float vx, float vy, float vz) : glm::vec3(vx, vy, vz) {}
    ColliderVector(const glm::vec3& v) : glm::vec3(v) {}
    ColliderVector(const ColliderVector& other) = default;
    ColliderVector& operator=(const ColliderVector& other) {
        glm::vec3::operator=(other);
        detail::CountColliderEdit();
        return *this;
    }
    float operator[](glm::length_t i) const { return glm::vec3::operator[](i); }
    template <class U>
    void operator+=(const U&) = delete;
    template <class U>
    void operator-=(const U&) = delete;
    template <class U>
    void operator*=(const U&) = delete;
    template <class U>
    void operator/=(const U&) = delete;
    void operator++() = delete;
    void operator--() = delete;
};

}  // namespace platform
