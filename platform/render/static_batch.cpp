/*
 * Two passes do the work. The first sorts the eligible renderers under the root into groups that
 * can share one mesh; the second copies each group into a new mesh in the root's frame, hangs it
 * on a child of the root and retires the renderers it came from. Grouping finishes before the
 * first batch object is created, so the search never meets its own output.
 */
#include "platform/render/static_batch.h"

#include <cmath>
#include <map>
#include <tuple>

#include "platform/core/object.h"
#include "platform/render/render.h"

namespace platform {

StaticBatchResult CombineStatic(GameObject* root, float cellSize) {
    StaticBatchResult result;
    if (!root) return result;
    // A cell size of zero or below would break the divisions that pick a cell.
    cellSize = std::max(cellSize, 1.0f);
    const glm::mat4 toRoot = root->transform()->worldToLocalMatrix();

    using Key = std::tuple<const Material*, bool, int, int>;  // material, casts shadows, cell x, cell z
    struct Group {
        std::shared_ptr<Material> material;
        bool castShadows = true;
        std::vector<MeshRenderer*> members;
    };
    std::map<Key, Group> groups;
    for (MeshRenderer* r : root->GetComponentsInChildren<MeshRenderer>(false)) {
        if (!r->enabled || !r->mesh || r->mesh->vertices.empty() || !r->sharedMaterial) continue;
        if (r->sharedMaterial->transparent || r->IsDestroyRequested()) continue;
        glm::vec3 mn, mx;
        r->WorldBounds(mn, mx);
        const glm::vec3 c = (mn + mx) * 0.5f;
        // The centre of the bounds decides, so a mesh that straddles a border goes whole into one
        // cell. Floor, not a bare cast: with 120 m cells x = -30 gives cell -1 and x = 30 gives 0,
        // where a cast would put both in 0.
        const Key key{r->sharedMaterial.get(), r->castShadows, static_cast<int>(std::floor(c.x / cellSize)),
                      static_cast<int>(std::floor(c.z / cellSize))};
        Group& g = groups[key];
        g.material = r->sharedMaterial;
        g.castShadows = r->castShadows;
        g.members.push_back(r);
    }

    for (auto& [key, g] : groups) {
        auto mesh = std::make_shared<Mesh>();
        mesh->name = "Batch " + g.material->name;
        for (MeshRenderer* r : g.members) {
            const Mesh& src = *r->mesh;
            const glm::mat4 m = toRoot * r->transform()->localToWorldMatrix();
            // The inverse transpose keeps normals perpendicular to their surface under uneven
            // scale.
            const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(m)));
            // Indices of each source shift by the vertices already present: after a 24-vertex
            // mesh, index 0 becomes 24.
            const auto base = static_cast<uint32_t>(mesh->vertices.size());
            const size_t count = src.vertices.size();
            for (size_t i = 0; i < count; ++i) {
                mesh->vertices.push_back(glm::vec3(m * glm::vec4(src.vertices[i], 1)));
                const glm::vec3 normal = src.normals.size() == count ? src.normals[i] : glm::vec3(0, 1, 0);
                mesh->normals.push_back(glm::normalize(n * normal));
                mesh->uvs.push_back(src.uvs.size() == count ? src.uvs[i] : glm::vec2(0));
            }
            if (src.indices.empty()) {
                for (size_t i = 0; i < count; ++i) mesh->indices.push_back(base + static_cast<uint32_t>(i));
            } else {
                for (uint32_t i : src.indices) mesh->indices.push_back(base + i);
            }
            ++result.renderersMerged;
        }
        mesh->RecalculateBounds();
        GameObject* batch = GameObject::Create(mesh->name, root->transform());
        auto* renderer = batch->AddComponent<MeshRenderer>();
        renderer->mesh = mesh;
        renderer->sharedMaterial = g.material;
        renderer->castShadows = g.castShadows;
        renderer->isStatic = true;
        ++result.batches;

        for (MeshRenderer* r : g.members) {
            // Switched off at once, so that it cannot draw beside its batch before the destroy
            // takes effect.
            r->enabled = false;
            GameObject* go = r->gameObject();
            // Transform and renderer only, no children: the object has no other use.
            const bool bare = go->components().size() == 2 && go->transform()->childCount() == 0;
            Object::Destroy(bare ? static_cast<Object*>(go) : static_cast<Object*>(r));
        }
    }
    return result;
}

}  // namespace platform
