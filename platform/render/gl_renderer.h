#pragma once
// OpenGL 3.3 core forward renderer for SdlWindow. What it supports:
// - the main camera's view, cleared to its background colour (the sky);
// - every MeshRenderer that is enabled, on an active object and inside the
//   view (isVisible is set by the same frustum test as headless);
// - per-vertex Lambert from the first Light (a default sun without one),
//   its ambient colour, the material's emission colour and main texture;
//   unlit materials show their colour only;
// - opaque meshes first, then transparent ones back to front, blended,
//   without depth writes;
// - no shadows, no culling (both windings are drawn).
// Meshes and textures are uploaded the first time they are drawn and kept
// until they are destroyed or the renderer goes; a mesh or texture changed
// after its upload is not sent again.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/render/render.h"

namespace platform {

class SdlWindow;

class GlRenderer final : public RenderBackend {
public:
    /// Compiles the shaders in the window's context; null with the reason in
    /// `error` when the context cannot run them. The window must outlive it.
    static std::unique_ptr<GlRenderer> Create(SdlWindow& window, std::string* error);
    ~GlRenderer() override;

    /// Framebuffer pixels.
    int Width() const override;
    int Height() const override;
    /// Reads the frame in the back buffer (the 3D view and the UI drawn over
    /// it) and writes it as a PNG. Call between frames.
    bool Screenshot(const std::string& path) override;
    bool IsHeadless() const override { return false; }
    void OnRender(Engine& engine) override;

    /// The frame in the back buffer as an opaque RGBA picture, top row first.
    std::shared_ptr<Texture2D> CaptureFrame() const;
    /// GL texture name of `texture`, uploading it on first use (0 for null or
    /// empty). Materials tile (`repeat`); UI sprites are clamped so their
    /// edges do not bleed; the first use decides.
    uint32_t TextureName(const std::shared_ptr<Texture2D>& texture, bool repeat = false);

    /// Draws counted in the last frame; for tests and benchmarks.
    int lastDrawCount() const { return lastDraws_; }

private:
    struct MeshEntry {
        std::weak_ptr<Mesh> mesh;
        uint32_t vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
    };
    struct TextureEntry {
        std::weak_ptr<Texture2D> texture;
        uint32_t name = 0;
    };

    explicit GlRenderer(SdlWindow& window) : window_(window) {}
    bool Init(std::string* error);
    const MeshEntry* Upload(const std::shared_ptr<Mesh>& mesh);
    void ReleaseExpired();
    static void Release(MeshEntry& e);

    SdlWindow& window_;
    uint32_t program_ = 0;
    uint32_t whiteTexture_ = 0;
    struct Uniforms {
        int mvp = -1, model = -1, normalMatrix = -1, lightDir = -1, lightColor = -1, ambient = -1, unlit = -1,
            color = -1, emission = -1, texture = -1;
    } u_;
    std::unordered_map<const Mesh*, MeshEntry> meshes_;
    std::unordered_map<const Texture2D*, TextureEntry> textures_;
    int lastDraws_ = 0;
    int64_t frames_ = 0;
};

}  // namespace platform
