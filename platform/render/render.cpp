/*
 * Builds simple meshes, keeps process-wide lists of live renderers, cameras and lights, and
 * decides which renderers the main camera can see. Component constructors and destructors maintain
 * the lists, so lookups need no scene walk. Each frame of the headless backend calls
 * UpdateVisibility, which picks a camera, turns each candidate's mesh bounds into a world box and
 * tests that box against the view frustum. The mesh builders end by computing the local bounds
 * this test relies on, so changing vertices later calls for RecalculateBounds again.
 */
#include "platform/render/render.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/debug.h"
#include "platform/core/game_object.h"

namespace platform {
namespace {

// Live renderers in creation order. A destroyed one leaves a hole, closed
// when the list is next read: a scene's thousands of renderers (the city's,
// merged into batches) go in one pass, not one shift of the list each.
struct RendererList {
    // For each live renderer r, all[r->registrySlot_] == r; destructors rely on this to find their
    // entry without a search.
    std::vector<MeshRenderer*> all;
    size_t holes = 0;
};

RendererList& Registry() {
    static RendererList list;
    return list;
}

// Corners must run so that cross(b - a, c - a) points along n, or the face is culled from its
// visible side. Each quad gets its own four vertices, which keeps edges between faces hard. The
// base is read before inserting: a second quad starts at 4 and adds 4, 5, 6 and 4, 6, 7.
void AddQuad(Mesh& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n) {
    const auto base = static_cast<uint32_t>(m.vertices.size());
    m.vertices.insert(m.vertices.end(), {a, b, c, d});
    m.normals.insert(m.normals.end(), {n, n, n, n});
    m.uvs.insert(m.uvs.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

std::vector<Light*>& LiveLights() {
    static std::vector<Light*> all;
    return all;
}

}  // namespace

Light::Light() { LiveLights().push_back(this); }
Light::~Light() { std::erase(LiveLights(), this); }

Light* Light::Main() {
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    Light* first = nullptr;
    std::vector<size_t> firstKey;
    for (Light* l : LiveLights()) {
        if (l->IsDestroyRequested() || !l->gameObject() || !l->gameObject()->activeInHierarchy()) continue;
        // The list is in creation order, but the answer must follow scene order, so lights are
        // compared by their object's place in the engine's walk. A light with an empty key is
        // passed over.
        std::vector<size_t> key = engine->WalkOrderKey(*l->gameObject());
        if (key.empty()) continue;
        const auto& parts = l->gameObject()->components();
        // The component index goes last, so two lights on one object are ordered by their position
        // among its components.
        key.push_back(static_cast<size_t>(
            std::find_if(parts.begin(), parts.end(), [l](const auto& part) { return part.get() == l; }) - parts.begin()));
        if (!first || key < firstKey) {
            first = l;
            firstKey = std::move(key);
        }
    }
    return first;
}

// Read the list afresh rather than keeping the reference across changes: destroying a renderer
// puts a null in it, and creating one may reallocate it.
const std::vector<MeshRenderer*>& AllMeshRenderers() {
    RendererList& list = Registry();
    if (list.holes > 0) {
        std::erase(list.all, nullptr);
        // Closing holes shifts later entries: [A, null, C] becomes [A, C] and C moves from slot 2
        // to 1. Without renumbering, C's destructor would write to its old slot.
        for (size_t i = 0; i < list.all.size(); ++i) list.all[i]->registrySlot_ = i;
        list.holes = 0;
    }
    return list.all;
}

MeshRenderer::MeshRenderer() {
    RendererList& list = Registry();
    registrySlot_ = list.all.size();
    list.all.push_back(this);
}

MeshRenderer::~MeshRenderer() {
    RendererList& list = Registry();
    list.all[registrySlot_] = nullptr;
    ++list.holes;
}

void MeshRenderer::WorldBounds(glm::vec3& outMin, glm::vec3& outMax) const {
    if (!mesh) {
        // Without a mesh the box shrinks to the object's position, so visibility then depends on
        // that single point.
        outMin = outMax = transform()->position();
        return;
    }
    const glm::mat4 m = transform()->localToWorldMatrix();
    // Inverted extremes let the first corner replace both values.
    outMin = glm::vec3(1e30f);
    outMax = glm::vec3(-1e30f);
    for (int i = 0; i < 8; ++i) {
        // Bits of i pick min or max per axis: i = 5 (binary 101) takes max x, min y, max z. All
        // eight corners are needed because rotation can make a different one extreme; a unit cube
        // turned 45 degrees about Y becomes about 1.41 wide in X and Z.
        const glm::vec3 corner((i & 1) ? mesh->boundsMax.x : mesh->boundsMin.x,
                               (i & 2) ? mesh->boundsMax.y : mesh->boundsMin.y,
                               (i & 4) ? mesh->boundsMax.z : mesh->boundsMin.z);
        const glm::vec3 w = glm::vec3(m * glm::vec4(corner, 1));
        outMin = glm::min(outMin, w);
        outMax = glm::max(outMax, w);
    }
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = glm::vec3(0);
        return;
    }
    // Starting from a real vertex, not zero, keeps the origin out of the bounds of a mesh that
    // lies away from it.
    boundsMin = boundsMax = vertices[0];
    for (auto& v : vertices) {
        boundsMin = glm::min(boundsMin, v);
        boundsMax = glm::max(boundsMax, v);
    }
}

std::shared_ptr<Mesh> Mesh::Box(const glm::vec3& size) {
    auto m = std::make_shared<Mesh>();
    m->name = "Box";
    const glm::vec3 h = size * 0.5f;
    // +X, -X, +Y, -Y, +Z, -Z
    AddQuad(*m, {h.x, -h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, h.y, h.z}, {h.x, -h.y, h.z}, {1, 0, 0});
    AddQuad(*m, {-h.x, -h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, h.y, -h.z}, {-h.x, -h.y, -h.z}, {-1, 0, 0});
    AddQuad(*m, {-h.x, h.y, -h.z}, {-h.x, h.y, h.z}, {h.x, h.y, h.z}, {h.x, h.y, -h.z}, {0, 1, 0});
    AddQuad(*m, {-h.x, -h.y, h.z}, {-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {0, -1, 0});
    AddQuad(*m, {h.x, -h.y, h.z}, {h.x, h.y, h.z}, {-h.x, h.y, h.z}, {-h.x, -h.y, h.z}, {0, 0, 1});
    AddQuad(*m, {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, -h.y, -h.z}, {0, 0, -1});
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
    auto m = std::make_shared<Mesh>();
    m->name = "Cylinder";
    // With two segments p0 and p1 would be opposite, and their sum, normalised below for the side
    // normal, would be zero.
    segments = std::max(3, segments);
    const float hy = height * 0.5f;
    for (int i = 0; i < segments; ++i) {
        const float a0 = glm::two_pi<float>() * i / segments, a1 = glm::two_pi<float>() * (i + 1) / segments;
        const glm::vec3 p0(std::cos(a0) * radius, 0, std::sin(a0) * radius);
        const glm::vec3 p1(std::cos(a1) * radius, 0, std::sin(a1) * radius);
        const glm::vec3 n = glm::normalize(p0 + p1);
        AddQuad(*m, p0 + glm::vec3(0, -hy, 0), p0 + glm::vec3(0, hy, 0), p1 + glm::vec3(0, hy, 0),
                p1 + glm::vec3(0, -hy, 0), n);
        // Each segment adds one wedge to both caps, with separate vertices because cap normals
        // point along Y. Seen from above and from below the same corners run in opposite
        // directions, hence the swapped indices for the top.
        for (float y : {hy, -hy}) {
            const auto base = static_cast<uint32_t>(m->vertices.size());
            const glm::vec3 up(0, y > 0 ? 1.0f : -1.0f, 0);
            m->vertices.insert(m->vertices.end(), {glm::vec3(0, y, 0), p0 + glm::vec3(0, y, 0), p1 + glm::vec3(0, y, 0)});
            m->normals.insert(m->normals.end(), {up, up, up});
            m->uvs.insert(m->uvs.end(), {{0.5f, 0.5f}, {0, 0}, {1, 0}});
            if (y > 0)
                m->indices.insert(m->indices.end(), {base, base + 2, base + 1});
            else
                m->indices.insert(m->indices.end(), {base, base + 1, base + 2});
        }
    }
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments) {
    auto m = std::make_shared<Mesh>();
    m->name = "Sphere";
    segments = std::max(4, segments);
    const int rings = segments / 2 + 1;
    for (int r = 0; r <= rings; ++r) {
        const float v = static_cast<float>(r) / rings, phi = v * glm::pi<float>();
        // The last column repeats the first position with u = 1 instead of 0, so the texture does
        // not run backwards across the seam.
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / segments, theta = u * glm::two_pi<float>();
            const glm::vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            m->vertices.push_back(n * radius);
            m->normals.push_back(n);
            m->uvs.push_back({u, v});
        }
    }
    const auto stride = static_cast<uint32_t>(segments + 1);
    for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r)
        for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
            // a and b are vertically adjacent vertices, b one ring lower. With 12 segments the
            // stride is 13, so r = 1, s = 2 gives a = 15, b = 28 and triangles 15, 16, 28 and 16,
            // 29, 28. At the poles one triangle of each pair has no area.
            const uint32_t a = r * stride + s, b = a + stride;
            m->indices.insert(m->indices.end(), {a, a + 1, b, a + 1, b + 1, b});
        }
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<Mesh> Mesh::Plane(const glm::vec2& size) {
    auto m = std::make_shared<Mesh>();
    m->name = "Plane";
    const float x = size.x * 0.5f, z = size.y * 0.5f;
    AddQuad(*m, {-x, 0, -z}, {-x, 0, z}, {x, 0, z}, {x, 0, -z}, {0, 1, 0});
    m->RecalculateBounds();
    return m;
}

// Cameras are few; keeping them in a list spares main() a walk of the whole
// scene, which the renderers' visibility pass asks for every frame.
static std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> all;
    return all;
}

Camera::Camera() { Cameras().push_back(this); }
Camera::~Camera() { std::erase(Cameras(), this); }

// A usable camera tagged "MainCamera" wins at once; otherwise the earliest created usable one is
// returned, or null if there is none.
Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : Cameras()) {
        GameObject* go = c->gameObject();
        if (!go || !c->IsEnabled() || c->IsDestroyRequested() || !go->activeInHierarchy()) continue;
        if (go->tag == "MainCamera") return c;
        if (!first) first = c;
    }
    return first;
}

glm::mat4 Camera::ViewMatrix() const {
    // The world is left-handed (+X right, +Y up, +Z forward): a left-handed
    // view keeps +X on the right of the picture, where a right-handed lookAt
    // would mirror it. View space looks down +Z.
    const glm::vec3 eye = transform()->position();
    return glm::lookAtLH(eye, eye + transform()->forward(), transform()->up());
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    // Left-handed to match the view; depth -1..1 as OpenGL expects.
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect > 0 ? aspect : 1.0f, nearClipPlane,
                                 farClipPlane);
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world, float aspect) const {
    return ViewToViewportPoint(ViewMatrix() * glm::vec4(world, 1), ProjectionMatrix(aspect));
}

glm::vec3 Camera::ViewToViewportPoint(const glm::vec4& view, const glm::mat4& projection) {
    const glm::vec4 clip = projection * view;
    // Clip w equals view depth here, so a point in the camera's own plane cannot be divided and is
    // reported at the picture's centre. Behind the camera w is negative and x, y come out
    // mirrored, so check z before using them.
    if (std::abs(clip.w) < 1e-6f) return {0.5f, 0.5f, view.z};
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, view.z};
}

bool Camera::BoxInView(const glm::vec3& mn, const glm::vec3& mx, float aspect) const {
    const glm::mat4 vp = ProjectionMatrix(aspect) * ViewMatrix();
    // Gribb-Hartmann planes; a box is out when all corners are behind one plane.
    glm::vec4 planes[6];
    for (int i = 0; i < 3; ++i) {
        // glm indexes columns first, so vp[k][3] walks the fourth row. Each pair expresses -w <=
        // x, y or z <= w; the near plane therefore depends on the projection's -1..1 depth. The
        // planes stay unnormalised because only the sign is used.
        planes[i * 2] = glm::vec4(vp[0][3] + vp[0][i], vp[1][3] + vp[1][i], vp[2][3] + vp[2][i], vp[3][3] + vp[3][i]);
        planes[i * 2 + 1] =
            glm::vec4(vp[0][3] - vp[0][i], vp[1][3] - vp[1][i], vp[2][3] - vp[2][i], vp[3][3] - vp[3][i]);
    }
    for (const glm::vec4& p : planes) {
        // This corner lies farthest along the plane's normal; if it is behind, so are the other
        // seven. With a 90 degree view at aspect 1 from the origin along +Z, the left plane is x +
        // z >= 0: a box with x -12..-11 and z 5..10 gives -11 + 10 = -1 and is out. A box outside
        // but behind no single plane still passes.
        const glm::vec3 positive(p.x >= 0 ? mx.x : mn.x, p.y >= 0 ? mx.y : mn.y, p.z >= 0 ? mx.z : mn.z);
        if (glm::dot(glm::vec3(p), positive) + p.w < 0) return false;
    }
    return true;
}

void UpdateVisibility(float aspect) {
    Camera* cam = Camera::main();
    for (MeshRenderer* r : AllMeshRenderers()) {
        bool visible = false;
        if (cam && r->enabled && r->gameObject()->activeInHierarchy()) {
            glm::vec3 mn, mx;
            r->WorldBounds(mn, mx);
            visible = cam->BoxInView(mn, mx, aspect);
        }
        // Written for hidden renderers too, and for all of them when there is no camera, so no
        // flag survives from an earlier frame.
        r->SetVisible(visible);
    }
}

bool NullRenderBackend::Screenshot(const std::string& path) {
    Debug::LogWarning("Screenshot " + path + " skipped: headless rendering has no pixels");
    return false;
}

void NullRenderBackend::OnRender(Engine&) {
    // The casts matter: integer division would turn 1280 / 720 into 1 instead of about 1.78 and
    // narrow the tested view.
    UpdateVisibility(static_cast<float>(width_) / static_cast<float>(height_));
}

}  // namespace platform
