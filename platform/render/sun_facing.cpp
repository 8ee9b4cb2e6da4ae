/*
 * Partitions a mesh's triangles in one pass, keeping the mesh's order and winding within both
 * groups.
 */
#include "platform/render/sun_facing.h"

namespace platform {

size_t OrderAwayFromLightFirst(const Mesh& mesh, const glm::mat3& normalMatrix, const glm::vec3& toLight,
                               std::vector<uint32_t>& indices) {
    const size_t n = mesh.vertices.size();
    // Must be a different vector from `mesh.indices`, which is still read below.
    indices.clear();
    auto corner = [&](size_t i) { return mesh.indices.empty() ? static_cast<uint32_t>(i) : mesh.indices[i]; };
    const size_t count = mesh.indices.empty() ? n : mesh.indices.size();
    std::vector<uint32_t> facing;
    // Far above the rounding of the vertex stage's normalize and dot.
    constexpr float kMargin = 1e-3f;
    const glm::vec3 light = glm::normalize(toLight);
    // With both vectors at unit length the margin is a cosine, about 0.06 degrees past edge-on. A
    // zero normal gives NaN, which compares false, so its triangle counts as facing.
    auto away = [&](uint32_t v) {
        return glm::dot(glm::normalize(normalMatrix * mesh.normals[v]), light) < -kMargin;
    };
    size_t awayCount = 0;
    for (size_t t = 0; t + 2 < count; t += 3) {
        const uint32_t a = corner(t), b = corner(t + 1), c = corner(t + 2);
        // The size and range tests come first because `away` indexes the normals unchecked.
        const bool turned = mesh.normals.size() == n && a < n && b < n && c < n && away(a) && away(b) && away(c);
        std::vector<uint32_t>& into = turned ? indices : facing;
        into.insert(into.end(), {a, b, c});
        awayCount += turned ? 1 : 0;
    }
    // The facing group thus starts at index 3 * awayCount.
    indices.insert(indices.end(), facing.begin(), facing.end());
    return awayCount;
}

}  // namespace platform
