#pragma once
// What the driver bot's files share: how it measures angles, sees walls and
// follows a path. Only DriverBot*.cpp include it.
#include <cmath>

#include <glm/glm.hpp>

#include "gameplay/DriverBot.h"
#include "gameplay/RouteGraph.h"
#include "gameplay/Tasktype.h"

namespace gameplay::driver_bot {

// Signed angle from `from` to `to` about +Y, radians; positive turns right.
inline float TurnAngle(const glm::vec3& from, const glm::vec3& to) {
    const glm::vec3 a = FlatDir(from), b = FlatDir(to);
    const float cross = a.z * b.x - a.x * b.z;
    return std::atan2(cross, glm::dot(a, b));
}

inline unsigned Bit(Tasktype t) { return 1u << static_cast<unsigned>(t); }

// Something of the city (a building, a wall: not a body) on the straight
// line between two points.
bool WallBetween(const glm::vec3& from, const glm::vec3& to);

// Moves `path.next` past the points behind `p` and returns the point
// `lookahead` metres further along the path.
glm::vec3 Pursue(DriverBot::Path& path, const glm::vec3& p, float lookahead);

}  // namespace gameplay::driver_bot
