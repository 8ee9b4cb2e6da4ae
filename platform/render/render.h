#pragma once
// 3D scene description the renderer draws: meshes, shared materials,
// renderers with visibility, cameras and a light. Game code only reads and
// sets these; the backend (OpenGL in a window, a frustum test headless)
// lives behind RenderBackend.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/image/texture.h"

namespace platform {

/// Shared by every renderer that uses it: changing the emission colour of a
/// lamp material lights every lamp that shares it.
class Material {
public:
    std::string name;
    Color color = Color::White();
    Color emissionColor = Color::Black();
    std::shared_ptr<Texture2D> mainTexture;
    /// Drawn blended after opaque geometry (checkpoint zones, markers).
    bool transparent = false;
    /// Unlit: colour only, no shading (sky, glowing zones).
    bool unlit = false;
    /// Both sides of every face are drawn (opaque faces are otherwise seen
    /// from outside only; transparent ones always from both sides).
    bool doubleSided = false;
    /// Opaque materials draw in rising queue order, nearest first within a
    /// queue. Floors (roads, pavements) go after what stands on them, the
    /// ground last, so that the buildings in front hide them early.
    static constexpr int kGeometryQueue = 2000, kFloorQueue = 2050, kGroundQueue = 2100;
    int renderQueue = kGeometryQueue;

    static std::shared_ptr<Material> Create(std::string name, Color color) {
        auto m = std::make_shared<Material>();
        m->name = std::move(name);
        m->color = color;
        m->transparent = color.a < 0.999f;
        return m;
    }
};

/// Triangle mesh in local metres. A face is seen from the side its corners
/// run clockwise around (in this left-handed world: counter-clockwise as a
/// right-handed reader sees it from outside); the renderer culls the other.
class Mesh {
public:
    std::string name;
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<uint32_t> indices;
    glm::vec3 boundsMin{0}, boundsMax{0};
    /// Renderer's buffer names; 0 until uploaded.
    uint32_t gpuVao = 0, gpuVbo = 0, gpuIbo = 0;

    void RecalculateBounds();
    /// A box of `size`, centred on the origin.
    static std::shared_ptr<Mesh> Box(const glm::vec3& size = {1, 1, 1});
    /// A cylinder along Y of `radius` and `height`, centred on the origin.
    static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 1, int segments = 16);
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 12);
    /// A flat square in the XZ plane, facing +Y.
    static std::shared_ptr<Mesh> Plane(const glm::vec2& size = {10, 10});
};

/// Draws `mesh` with `material` at its object's pose. Visibility is computed
/// by the render backend every frame against the main camera.
class MeshRenderer : public Component {
public:
    MeshRenderer();
    ~MeshRenderer() override;
    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Material> sharedMaterial;
    bool enabled = true;
    /// Drawn into the sun's shadow map (flat ground pieces need not be).
    bool castShadows = true;
    /// Never moves again (set by static batching): its shadow is drawn once
    /// for a stretch of the camera's travel instead of every frame.
    bool isStatic = false;

    /// True when the last rendered frame saw it (inside the main camera's
    /// view); headless backends compute it with a frustum test.
    bool isVisible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }
    /// World-space bounds of the mesh at the current pose.
    void WorldBounds(glm::vec3& outMin, glm::vec3& outMax) const;

private:
    friend const std::vector<MeshRenderer*>& AllMeshRenderers();
    bool visible_ = false;
    size_t registrySlot_ = 0;  // where AllMeshRenderers lists it
};

/// A view into the world. The one tagged "MainCamera" (or the first enabled)
/// is the main camera.
class Camera : public Behaviour {
public:
    Camera();
    ~Camera() override;
    /// Vertical field of view in degrees.
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    Color backgroundColor{0.53f, 0.74f, 0.92f, 1};
    /// Higher depth draws later (on top).
    float depth = 0;
    /// Distance fog towards `fogColor` (the sky, usually): the share of fog
    /// at d metres is 1 - exp(-(d * fogDensity)^2), so 0.0045 hides about
    /// half of what stands 190 m away.
    bool fog = false;
    Color fogColor{0.53f, 0.74f, 0.92f, 1};
    float fogDensity = 0.0045f;

    static Camera* main();
    glm::mat4 ViewMatrix() const;
    /// Aspect is width / height of the target.
    glm::mat4 ProjectionMatrix(float aspect) const;
    /// Viewport coordinates of a world point: x, y in 0..1 from the bottom
    /// left of the picture, z the distance in metres in front of the camera
    /// (negative behind it).
    glm::vec3 WorldToViewportPoint(const glm::vec3& world, float aspect) const;
    /// The same for a point already in view space (ViewMatrix() times the
    /// world point) and ProjectionMatrix(aspect): many points share one of each.
    static glm::vec3 ViewToViewportPoint(const glm::vec4& view, const glm::mat4& projection);
    /// True when the box intersects the view frustum at `aspect`.
    bool BoxInView(const glm::vec3& mn, const glm::vec3& mx, float aspect) const;
};

/// The sun: a directional light shining along its transform's forward.
/// With `shadows`, renderers that cast shadows darken what lies behind them
/// (direct light only; the ambient part stays) within `shadowDistance`
/// metres of the point the main camera looks at.
class Light : public Component {
public:
    Color color = Color::White();
    float intensity = 1;
    Color ambient{0.35f, 0.38f, 0.42f, 1};
    bool shadows = true;
    float shadowDistance = 70;

    Light();
    ~Light() override;
    /// The first light on an active object in scene order, as
    /// FindObjectOfType finds it, from the list of lights (a frame of a
    /// renderer walks no scene); null without one.
    static Light* Main();
};

/// Every live mesh renderer, in creation order; for backends.
const std::vector<MeshRenderer*>& AllMeshRenderers();

/// What draws frames. Registered with the engine as a system: its OnRender
/// draws the 3D view, then the UI (which calls Engine::RunOnGUI).
class RenderBackend : public EngineSystem {
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    /// Writes the last frame (3D view and UI) as a PNG; false when the
    /// backend cannot (headless has no pixels).
    virtual bool Screenshot(const std::string& path) = 0;
    virtual bool IsHeadless() const = 0;
};

/// Marks each renderer visible when it is enabled, on an active object and
/// inside the main camera's view at `aspect`.
void UpdateVisibility(float aspect);

/// Headless rendering: visibility by frustum test against the main camera,
/// no pixels.
class NullRenderBackend final : public RenderBackend {
public:
    NullRenderBackend(int width = 1280, int height = 720) : width_(width), height_(height) {}
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool Screenshot(const std::string& path) override;
    bool IsHeadless() const override { return true; }
    void OnRender(Engine& engine) override;

private:
    int width_, height_;
};

}  // namespace platform
