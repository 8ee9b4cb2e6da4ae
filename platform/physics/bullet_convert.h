/*
 * Inline overloads that copy vectors, quaternions and poses between glm and Bullet component by
 * component. Results going back to glm are cast to float, because btScalar may be double.
 */
#pragma once
// glm <-> Bullet conversions for the modules built on Bullet.
#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform::bt {

inline btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 ToGlm(const btVector3& v) {
    return glm::vec3(static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z()));
}
inline btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
// glm's constructor takes w first and btQuaternion takes it last, so the order differs between the
// two directions.
inline glm::quat ToGlm(const btQuaternion& q) {
    return glm::quat(static_cast<float>(q.w()), static_cast<float>(q.x()), static_cast<float>(q.y()),
                     static_cast<float>(q.z()));
}
inline btTransform ToBt(const glm::vec3& position, const glm::quat& rotation) {
    return btTransform(ToBt(rotation), ToBt(position));
}

}  // namespace platform::bt
