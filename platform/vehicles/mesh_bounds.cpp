/*
 * Carries the corners of each visible mesh's box into the given object's frame and grows one box
 * round them.
 */
#include "platform/vehicles/mesh_bounds.h"

#include "platform/core/game_object.h"
#include "platform/render/render.h"

namespace platform::vehicles {

bool LocalMeshBounds(const Transform& t, bool opaqueOnly, Bounds& out) {
    const glm::mat4 toLocal = t.worldToLocalMatrix();
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (MeshRenderer* r : t.gameObject()->GetComponentsInChildren<MeshRenderer>(false)) {
        if (!r->enabled || !r->mesh || r->mesh->vertices.empty()) continue;
        if (opaqueOnly && r->sharedMaterial && r->sharedMaterial->transparent) continue;
        const glm::mat4 m = toLocal * r->transform()->localToWorldMatrix();
        const glm::vec3 a = r->mesh->boundsMin, b = r->mesh->boundsMax;
        // Rotation can make any corner the extreme, so all eight are tried; i = 5 picks (b.x, a.y,
        // b.z).
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 p = glm::vec3(m * glm::vec4((i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z, 1));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    // The limits are still inverted, 1e30 against -1e30, if every renderer was skipped.
    if (lo.x > hi.x) return false;
    out.min = lo;
    out.max = hi;
    return true;
}

}  // namespace platform::vehicles
