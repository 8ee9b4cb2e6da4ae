#pragma once
// OpenGL 3.3 core forward renderer for SdlWindow. What it supports:
// - the main camera's view, cleared to its background colour (the sky),
//   with its distance fog when the camera asks for it;
// - every MeshRenderer that is enabled, on an active object and inside the
//   view (isVisible is set by the same frustum test as headless);
// - per-vertex Lambert from the first Light (a default sun without one),
//   its ambient colour, the material's emission colour and main texture;
//   unlit materials show their colour only;
// - the sun's shadows: a depth map of the shadow casters around the point
//   the camera looks at, sampled with a 2x2 compare filter, fading out at
//   its edge (RenderSettings::shadows and Light::shadows). Static casters
//   (MeshRenderer::isStatic) are drawn into a map of their own only when
//   the shadowed square moves on (in steps of a quarter of its size) or the
//   sun turns; each frame copies it and adds the moving casters;
// - opaque meshes first, by material queue and nearest first, seen from
//   outside only (unless the material is double-sided); then transparent
//   ones back to front,
//   blended, from both sides, without depth writes;
// - multisampling of the 3D view into an offscreen target where the driver
//   offers it (not on software rasterisers unless asked, where it costs a
//   frame's worth of time), resolved before the UI is drawn over it.
// Meshes and textures are uploaded the first time they are drawn and kept
// until they are destroyed or the renderer goes; a mesh or texture changed
// after its upload is not sent again.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/gl_programs.h"
#include "platform/render/render.h"

namespace platform {

class SdlWindow;

struct RenderSettings {
    /// Samples per pixel of the 3D view; 0 or 1 is off. Capped at what the
    /// driver offers.
    int msaaSamples = 4;
    /// Multisample on a software rasteriser too (llvmpipe) as well.
    bool msaaOnSoftware = false;
    bool shadows = true;
    /// Texels per side of the sun's shadow map; 0 picks 2048, or 1024 on a
    /// software rasteriser.
    int shadowMapSize = 0;
};

class GlRenderer final : public RenderBackend {
public:
    /// The shadow map's side in tiles, for what moving casters drew over.
    static constexpr int kShadowTiles = 32;
    /// Compiles the shaders in the window's context; null with the reason in
    /// `error` when the context cannot run them. The window must outlive it.
    static std::unique_ptr<GlRenderer> Create(SdlWindow& window, std::string* error,
                                              const RenderSettings& settings = {});
    ~GlRenderer() override;

    /// Framebuffer pixels.
    int Width() const override;
    int Height() const override;
    /// Reads the frame in the back buffer (the 3D view and the UI drawn over
    /// it) and writes it as a PNG. Call between frames.
    bool Screenshot(const std::string& path) override;
    bool IsHeadless() const override { return false; }
    /// Draws the frame, or with drawOnRequest only works out what is in view.
    void OnRender(Engine& engine) override;
    /// Draws the 3D view of the scene as it stands now.
    void Draw();
    /// Frames are drawn only when Draw is called (headless runs that take a
    /// screenshot now and then); visibility is still worked out each frame.
    bool drawOnRequest = false;

    /// The frame in the back buffer as an opaque RGBA picture, top row first.
    std::shared_ptr<Texture2D> CaptureFrame() const;
    /// GL texture name of `texture`, uploading it on first use (0 for null or
    /// empty). Materials tile (`repeat`); UI sprites are clamped so their
    /// edges do not bleed; the first use decides.
    uint32_t TextureName(const std::shared_ptr<Texture2D>& texture, bool repeat = false);

    /// Draws of the camera's view in the last frame (shadow-map draws are
    /// counted apart); for tests and benchmarks.
    int lastDrawCount() const { return lastDraws_; }
    int lastShadowDrawCount() const { return lastShadowDraws_; }
    /// Samples per pixel of the 3D view (1 without multisampling).
    int samples() const { return samples_ > 1 ? samples_ : 1; }
    /// True when the driver rasterises in software (llvmpipe, softpipe).
    bool softwareRasteriser() const { return software_; }
    /// Whether the last frame drew shadows.
    bool shadowsDrawn() const { return shadowsDrawn_; }
    /// Times the static casters' shadow map was drawn since the start.
    int staticShadowRedraws() const { return staticRedraws_; }

private:
    struct MeshEntry {
        std::weak_ptr<Mesh> mesh;
        uint32_t vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
        // Its triangles turned away from the sun come first, this many, for
        // a renderer with this normal matrix and this sun (-1: not sorted).
        int awayTriangles = -1;
        glm::mat3 awayNormalMatrix{0};
        glm::vec3 awayLight{0};
    };
    struct TextureEntry {
        std::weak_ptr<Texture2D> texture;
        uint32_t name = 0;
    };
    struct Item {
        MeshRenderer* renderer;
        const Material* material;
        float distance;
        /// Some of it may be inside the shadow map (else it skips the lookup).
        bool shadowed;
    };

    /// What the main pass last set, so that a draw sets only what changes.
    struct PassState {
        const Material* material = nullptr;
        bool culling = false;
        glm::vec3 toLight{0};
    };

    GlRenderer(SdlWindow& window, const RenderSettings& settings) : window_(window), settings_(settings) {}
    bool Init(std::string* error);
    bool InitShadows();
    /// A depth texture of the shadow map's size and a framebuffer drawing it.
    bool MakeDepthTarget(uint32_t& fbo, uint32_t& texture);
    /// The multisampled target at w x h, made or remade as needed; false when
    /// the driver refuses it (multisampling is then off for good).
    bool EnsureMsaaTarget(int w, int h);
    void ReleaseMsaaTarget();
    /// Draws the casters into the shadow map; the light's view-projection.
    glm::mat4 DrawShadowMap(const Camera& cam, const glm::vec3& toLight, float distance);
    /// Draws the casters with isStatic == `statics` inside the light's box;
    /// small moving ones only near `eye`.
    void DrawCasters(const glm::mat4& lightViewProj, bool statics, const glm::vec3& eye);
    /// The moving casters' map gets the static one's depths back: all of
    /// them, or the tiles moving casters drew over since the last copy.
    void RestoreStaticDepth(bool all);
    /// Marks the tiles under a moving caster's box in light clip space.
    void MarkMovingDepth(const glm::vec3& lo, const glm::vec3& hi);
    /// The visible renderers into opaque_ and transparent_, in drawing order.
    void CollectItems(const glm::vec3& eye, const glm::mat4& lightViewProj);
    MeshEntry* Upload(const std::shared_ptr<Mesh>& mesh);
    /// Draws one renderer of the main pass.
    void DrawItem(const Item& item, PassState& pass);
    /// How many of the mesh's first triangles the sun cannot light, drawn
    /// with `normalMatrix` (its triangles sorted so the first time).
    int AwayTriangles(MeshEntry& e, const Mesh& mesh, const glm::mat3& normalMatrix, const glm::vec3& toLight);
    void ReleaseExpired();
    static void Release(MeshEntry& e);

    SdlWindow& window_;
    RenderSettings settings_;
    bool software_ = false;
    GlPrograms programs_;
    uint32_t depthProgram_ = 0;
    uint32_t whiteTexture_ = 0;
    int depthMvp_ = -1;
    uint32_t shadowFbo_ = 0, shadowTexture_ = 0;
    uint32_t staticFbo_ = 0, staticTexture_ = 0;
    // What the static map was drawn for: the light's view-projection and the
    // static casters there were (their count and a sum of their addresses).
    glm::mat4 staticViewProj_{0};
    size_t staticCount_ = 0, staticSum_ = 0;
    bool staticValid_ = false;
    // Tiles of the shadow map (a bit per column, a word per row) that moving
    // casters drew over since the static depths were last copied there.
    std::array<uint32_t, kShadowTiles> movingTiles_{};
    int staticRedraws_ = 0;
    uint32_t msaaFbo_ = 0, msaaColor_ = 0, msaaDepth_ = 0;
    int msaaWidth_ = 0, msaaHeight_ = 0;
    int samples_ = 0;
    std::unordered_map<const Mesh*, MeshEntry> meshes_;
    std::unordered_map<const Texture2D*, TextureEntry> textures_;
    std::vector<Item> opaque_, transparent_;
    int lastDraws_ = 0;
    int lastShadowDraws_ = 0;
    bool shadowsDrawn_ = false;
    int64_t frames_ = 0;
};

}  // namespace platform
