#pragma once
// Which of a mesh's triangles the sun cannot light: their pixels need
// neither the sun's term nor a look into the shadow map.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/render.h"

namespace platform {

/// The mesh's triangles (its indices, or its vertices in order when it has
/// none), those turned away from `toLight` first, into `indices`; returns
/// how many triangles are turned away. A triangle counts when the normal at
/// each of its corners, through `normalMatrix`, points away from the light
/// by a margin, so that the light the renderer gives its corners is zero
/// and so is every pixel's between them. Without normals none counts.
size_t OrderAwayFromLightFirst(const Mesh& mesh, const glm::mat3& normalMatrix, const glm::vec3& toLight,
                               std::vector<uint32_t>& indices);

}  // namespace platform
