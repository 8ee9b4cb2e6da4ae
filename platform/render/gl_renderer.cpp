/*
 * Draws the scene's mesh renderers with OpenGL. Draw runs the frame: it updates visibility,
 * renders the shadow map when the main light wants one, collects and sorts the visible items, then
 * draws the opaque ones and after them the transparent ones, into a multisampled target or
 * straight into the window. Meshes and textures are uploaded at first use and cached by address,
 * with weak pointers to tell when their owner has gone. Static casters have a depth map of their
 * own, which is copied under the moving ones; movingTiles_ remembers which parts need copying
 * again. The GL context must be current for all of it, destruction included.
 */
#include "platform/render/gl_renderer.h"

#include <GL/glcorearb.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <vector>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/debug.h"
#include "platform/core/game_object.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/sun_facing.h"
#include "platform/render/sdl_window.h"

namespace platform {
namespace {

// Drops alpha: lights, fog and emission reach the shaders as three components.
glm::vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

// A software rasteriser starts on the draws it has been given only when they
// are flushed to it, and until then the submitting thread works alone: handed
// over in runs of this many draws, the earlier runs are filled while the
// later ones are still being set up.
constexpr int kSoftwareDrawsPerFlush = 12;

// Moving casters smaller than this (metres, bounds diagonal) cast shadows
// only within kSmallCasterReach metres of the camera.
constexpr float kSmallCaster = 1.2f;
// Measured from the camera to the middle of the caster's box. Static casters are exempt, since
// their map is kept while the camera moves about.
constexpr float kSmallCasterReach = 30;

// Where a world box lies in the light's clip volume: the light camera is
// orthographic, so the box of its eight corners bounds every point inside.
struct LightBox {
    // Inside out to begin with, so that the first corner sets both ends.
    glm::vec3 lo{1e30f}, hi{-1e30f};
    LightBox(const glm::mat4& lightViewProj, const glm::vec3& mn, const glm::vec3& mx) {
        // The bits of i pick the corner: 5 (binary 101) is mx.x, mn.y, mx.z. An orthographic
        // projection leaves w at 1, so no division is needed.
        for (int i = 0; i < 8; ++i) {
            const glm::vec4 c = lightViewProj * glm::vec4((i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y,
                                                          (i & 4) ? mx.z : mn.z, 1);
            lo = glm::min(lo, glm::vec3(c));
            hi = glm::max(hi, glm::vec3(c));
        }
    }
    /// Whether some of the box is in the volume; with `nearSide` false, the
    /// side towards the light is open (receivers there still sample the
    /// map), and a hair of slack covers rounding along the faces.
    bool Reaches(bool nearSide) const {
        // The volume runs from -1 to 1 on each axis. A box whose hi.z is -1.2 lies wholly on the
        // light's side of it: rejected as a caster (nearSide true), accepted as a receiver
        // (nearSide false).
        const float e = nearSide ? 1.0f : 1.001f;
        return hi.x >= -e && lo.x <= e && hi.y >= -e && lo.y <= e && (!nearSide || hi.z >= -1) && lo.z <= e;
    }
};

// Items hold a plain pointer to their material, so this one is a static that is built on the first
// call and stays put.
const Material& MissingMaterial() {
    // The look of a renderer without a material: loud, so it gets fixed.
    static const Material m = [] {
        Material x;
        x.name = "Missing";
        x.color = {1, 0, 1, 1};
        return x;
    }();
    return m;
}

// Goes by a case-sensitive match anywhere in the driver's renderer string; a null string counts as
// hardware. The answer picks a smaller default shadow map, cheaper mip filtering, no multisampling
// unless the settings allow it, and regular flushes.
bool IsSoftware(const char* renderer) {
    if (!renderer) return false;
    const std::string r = renderer;
    for (const char* name : {"llvmpipe", "softpipe", "Software", "SWR"})
        if (r.find(name) != std::string::npos) return true;
    return false;
}

}  // namespace

// Returns null when Init fails, with the reason in error. The half-built renderer is then
// destroyed, and its destructor skips the names that were never made.
std::unique_ptr<GlRenderer> GlRenderer::Create(SdlWindow& window, std::string* error,
                                               const RenderSettings& settings) {
    std::unique_ptr<GlRenderer> r(new GlRenderer(window, settings));
    if (!r->Init(error)) return nullptr;
    return r;
}

bool GlRenderer::Init(std::string* error) {
    // glGetString returns null when no context is current, which is how a missing context is
    // noticed before anything else is called.
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!version) {
        if (error) *error = "no current OpenGL context";
        return false;
    }
    Debug::Log(std::string("OpenGL ") + version + " on " + (renderer ? renderer : "an unknown renderer"));
    software_ = IsSoftware(renderer);

    if (!programs_.Build(error)) return false;

    // One white texel, bound in place of a texture for materials that have none. It has no mip
    // levels, so the minifying filter must not ask for them: with GL's default filter the texture
    // would be incomplete.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);

    // Failing shadows do not fail Init. Clearing the setting keeps Draw from calling
    // DrawShadowMap, whatever InitShadows managed to create, and the destructor frees those
    // leftovers.
    if (settings_.shadows && !InitShadows()) {
        Debug::LogWarning("Shadows are off: the driver cannot render the shadow map");
        settings_.shadows = false;
    }
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // The driver's limit caps the request: 8 asked for where 4 is the most gives 4. With 0 or 1,
    // Draw renders straight into the window's framebuffer.
    samples_ = std::min(settings_.msaaSamples, static_cast<int>(maxSamples));
    if (software_ && !settings_.msaaOnSoftware) samples_ = 0;
    if (samples_ > 1) Debug::Log("Multisampling the 3D view at " + std::to_string(samples_) + " samples");
    return true;
}

// Makes a depth texture and a framebuffer that renders into it. Both names are handed back even
// when the result is false, so the destructor can free them. Called twice with the same size and
// format, as the depth copy in RestoreStaticDepth needs the two maps to match.
bool GlRenderer::MakeDepthTarget(uint32_t& fbo, uint32_t& texture) {
    const int size = settings_.shadowMapSize;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling compares a reference depth with the stored one and returns the outcome, not the
    // depth. With linear filtering the outcomes of neighbouring texels can be blended, which
    // softens the shadow's edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    // There is no colour attachment, so drawing to and reading from one are switched off;
    // otherwise the framebuffer could be reported incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
}

bool GlRenderer::InitShadows() {
    std::string error;
    depthProgram_ = LinkProgram(gl_shaders::kDepthVertexShader, gl_shaders::kDepthFragmentShader, &error);
    if (!depthProgram_) return false;
    depthMvp_ = glGetUniformLocation(depthProgram_, "uMvp");
    // A software rasteriser fills every texel itself: a quarter of them there.
    const int wanted = settings_.shadowMapSize > 0 ? settings_.shadowMapSize : (software_ ? 1024 : 2048);
    // MakeDepthTarget reads the size from the settings, so the final value has to be stored first.
    // 0 gives 1024 or 2048 depending on the driver, 100 is raised to 256 and 10000 lowered to
    // 8192.
    settings_.shadowMapSize = std::clamp(wanted, 256, 8192);
    return MakeDepthTarget(shadowFbo_, shadowTexture_) && MakeDepthTarget(staticFbo_, staticTexture_);
}

// Keeps one multisampled target and makes it anew only when the window's size changes. Both
// branches that build leave framebuffer 0 bound, so the caller binds what it needs afterwards.
bool GlRenderer::EnsureMsaaTarget(int w, int h) {
    if (msaaFbo_ && msaaWidth_ == w && msaaHeight_ == h) return true;
    ReleaseMsaaTarget();
    glGenFramebuffers(1, &msaaFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
    glGenRenderbuffers(1, &msaaColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_);
    glGenRenderbuffers(1, &msaaDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        Debug::LogWarning("Multisampling is off: the driver refuses a " + std::to_string(samples_) +
                          "-sample target");
        ReleaseMsaaTarget();
        // With samples_ at 0, Draw stops asking, so a refusal is logged once and not every frame.
        samples_ = 0;
        return false;
    }
    // Stored only after success: these sizes are what the test at the top takes as proof of a
    // usable target.
    msaaWidth_ = w;
    msaaHeight_ = h;
    return true;
}

void GlRenderer::ReleaseMsaaTarget() {
    if (msaaFbo_) glDeleteFramebuffers(1, &msaaFbo_);
    if (msaaColor_) glDeleteRenderbuffers(1, &msaaColor_);
    if (msaaDepth_) glDeleteRenderbuffers(1, &msaaDepth_);
    // Zeroed names make a second call harmless and force EnsureMsaaTarget to build again.
    msaaFbo_ = msaaColor_ = msaaDepth_ = 0;
    msaaWidth_ = msaaHeight_ = 0;
}

GlRenderer::~GlRenderer() {
    // Names only; the meshes and textures themselves belong to the game and
    // may be drawn again by a later renderer, which uploads them afresh.
    for (auto& [key, e] : meshes_) {
        // A mesh that is still alive must not keep names that are about to be deleted.
        if (auto m = e.mesh.lock()) m->gpuVao = m->gpuVbo = m->gpuIbo = 0;
        Release(e);
    }
    for (auto& [key, e] : textures_) {
        if (auto t = e.texture.lock()) t->SetGpuHandle(0);
        glDeleteTextures(1, &e.name);
    }
    ReleaseMsaaTarget();
    for (uint32_t fbo : {shadowFbo_, staticFbo_})
        if (fbo) glDeleteFramebuffers(1, &fbo);
    for (uint32_t texture : {shadowTexture_, staticTexture_})
        if (texture) glDeleteTextures(1, &texture);
    if (whiteTexture_) glDeleteTextures(1, &whiteTexture_);
    if (depthProgram_) glDeleteProgram(depthProgram_);
}

int GlRenderer::Width() const { return window_.DrawableWidth(); }
int GlRenderer::Height() const { return window_.DrawableHeight(); }

void GlRenderer::Release(MeshEntry& e) {
    if (e.vao) glDeleteVertexArrays(1, &e.vao);
    if (e.vbo) glDeleteBuffers(1, &e.vbo);
    if (e.ibo) glDeleteBuffers(1, &e.ibo);
    e.vao = e.vbo = e.ibo = 0;
}

// Frees the GL objects of meshes and textures whose last owner has gone. The cache holds weak
// pointers only, so it never keeps them alive, but their GL names last until this runs or until
// the same address is looked up again.
void GlRenderer::ReleaseExpired() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.mesh.expired()) {
            Release(it->second);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.texture.expired()) {
            glDeleteTextures(1, &it->second.name);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

// Returns the cached entry for the mesh, uploading on first use. The vertex data is read at that
// moment only; later calls go by the mesh's identity and do not compare its contents. The entry
// may have no vertex array (see the index check below), so callers test vao before drawing.
GlRenderer::MeshEntry* GlRenderer::Upload(const std::shared_ptr<Mesh>& mesh) {
    auto it = meshes_.find(mesh.get());
    // A dead mesh's address may be reused by a new one: the weak pointer tells.
    if (it != meshes_.end() && it->second.mesh.lock() == mesh) return &it->second;
    if (it != meshes_.end()) {
        Release(it->second);
        meshes_.erase(it);
    }
    MeshEntry e;
    e.mesh = mesh;
    const size_t n = mesh->vertices.size();
    // Normals and uvs count only when there is exactly one for each vertex; otherwise the
    // attribute stays disabled and DrawItem's constants apply.
    const bool hasNormals = mesh->normals.size() == n;
    const bool hasUvs = mesh->uvs.size() == n;
    // An index past the end would make the GPU read outside the buffer. Such a mesh gets an entry
    // without GL objects, so the error is logged once and the draw calls pass over it from then
    // on.
    for (uint32_t i : mesh->indices) {
        if (i >= n) {
            Debug::LogError("Mesh '" + mesh->name + "': index " + std::to_string(i) + " is beyond its " +
                            std::to_string(n) + " vertices; not drawn");
            return &meshes_.emplace(mesh.get(), e).first->second;
        }
    }
    glGenVertexArrays(1, &e.vao);
    glBindVertexArray(e.vao);
    glGenBuffers(1, &e.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, e.vbo);
    // One buffer holds three blocks in a row: positions, normals, uvs. For 100 vertices with both
    // extras, positions take bytes 0 to 1199, normals start at 1200 and uvs at 2400, for 3200 in
    // all. A missing block has size 0, so the next one moves up.
    const size_t posBytes = n * sizeof(glm::vec3);
    const size_t nrmBytes = hasNormals ? n * sizeof(glm::vec3) : 0;
    const size_t uvBytes = hasUvs ? n * sizeof(glm::vec2) : 0;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(posBytes + nrmBytes + uvBytes), nullptr, GL_STATIC_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(posBytes), mesh->vertices.data());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    if (hasNormals) {
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(posBytes), static_cast<GLsizeiptr>(nrmBytes),
                        mesh->normals.data());
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(posBytes));
    }
    if (hasUvs) {
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(posBytes + nrmBytes), static_cast<GLsizeiptr>(uvBytes),
                        mesh->uvs.data());
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(posBytes + nrmBytes));
    }
    std::vector<uint32_t> sequential;
    const std::vector<uint32_t>* indices = &mesh->indices;
    // A mesh without indices gets 0, 1, 2 and so on, so that drawing has just one path,
    // glDrawElements.
    if (indices->empty()) {
        sequential.resize(n);
        for (size_t i = 0; i < n; ++i) sequential[i] = static_cast<uint32_t>(i);
        indices = &sequential;
    }
    glGenBuffers(1, &e.ibo);
    // The vertex array records this binding, so it must be made while that array is bound, and the
    // array must be unbound before any other index buffer is.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices->size() * sizeof(uint32_t)),
                 indices->data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    e.indexCount = static_cast<int>(indices->size());
    mesh->gpuVao = e.vao;
    mesh->gpuVbo = e.vbo;
    mesh->gpuIbo = e.ibo;
    return &meshes_.emplace(mesh.get(), e).first->second;
}

// Returns the GL name of the texture, uploading it on first use, or 0 for a missing or empty one.
// The cache goes by the texture alone, so repeat takes effect only at the upload. An upload leaves
// the active unit with no texture bound.
uint32_t GlRenderer::TextureName(const std::shared_ptr<Texture2D>& texture, bool repeat) {
    if (!texture || texture->Width() == 0 || texture->Height() == 0) return 0;
    auto it = textures_.find(texture.get());
    if (it != textures_.end() && it->second.texture.lock() == texture) return it->second.name;
    // The address now belongs to another texture, so the old picture is dropped before the new one
    // takes its key.
    if (it != textures_.end()) {
        glDeleteTextures(1, &it->second.name);
        textures_.erase(it);
    }
    TextureEntry e;
    e.texture = texture;
    glGenTextures(1, &e.name);
    glBindTexture(GL_TEXTURE_2D, e.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->Width(), texture->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture->Pixels().data());
    glGenerateMipmap(GL_TEXTURE_2D);
    // Blending two mip levels doubles a software rasteriser's texture work
    // for a difference hardly seen.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, software_ ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The driver holds the picture now; one painted in code lets its own
    // copy go (painted again should anything read it).
    texture->ReleasePixels();
    texture->SetGpuHandle(e.name);
    textures_.emplace(texture.get(), e);
    return e.name;
}

// Renders the depth seen from the light and returns the matrix that takes world positions into
// that map. Viewport, framebuffer, program and culling are left as the shadow pass set them; Draw
// sets its own afterwards.
glm::mat4 GlRenderer::DrawShadowMap(const Camera& cam, const glm::vec3& toLight, float distance) {
    // The square of ground the camera looks at: centred ahead of it, so that
    // what is near and in view gets the texels. It moves in steps of a
    // quarter of its side, so the static casters' map is redrawn only then.
    const float radius = std::max(distance, 5.0f);
    const glm::vec3 eye = cam.transform()->position();
    glm::vec3 ahead = cam.transform()->forward();
    // Only the heading counts. Looking straight up or down leaves a vector of no length, which
    // cannot be normalised, so +Z stands in.
    ahead.y = 0;
    ahead = glm::length(ahead) > 1e-4f ? glm::normalize(ahead) : glm::vec3(0, 0, 1);
    // With radius 40 the square is 80 wide and the step 20. A camera at x = 7 looking along +x
    // wants its focus at 27; 27 / 20 rounds to 1, so it lands on 20 and stays there while the
    // wanted x is between 10 and 30.
    const float step = radius * 0.5f;
    glm::vec3 focus = glm::vec3(eye.x, 0, eye.z) + ahead * (radius * 0.5f);
    focus = glm::vec3(std::round(focus.x / step) * step, 0, std::round(focus.z / step) * step);
    // lookAt needs an up vector that is not parallel to the view, so a light nearly overhead
    // switches to Z.
    const glm::vec3 up = std::abs(toLight.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const float reach = 150;  // casters this far towards the sun still count
    // The light's camera sits 150 metres towards the sun from the focus, with planes at 1 and 300,
    // so the depth range runs from 149 metres on the sun's side to 150 metres beyond the focus.
    const glm::mat4 view = glm::lookAtLH(focus + toLight * reach, focus, up);
    const glm::mat4 proj = glm::orthoLH_NO(-radius, radius, -radius, radius, 1.0f, reach * 2);
    const glm::mat4 lightViewProj = proj * view;

    // Only those drawn count: one switched on or off changes the map.
    size_t count = 0, sum = 0;
    for (MeshRenderer* r : AllMeshRenderers())
        if (r->isStatic && r->castShadows && r->enabled && r->gameObject() && r->gameObject()->activeInHierarchy()) {
            // Count and sum of addresses together stand for the set of static casters without
            // storing it. Swapping one caster for another keeps the count but changes the sum, and
            // the order of the list does not matter.
            ++count;
            sum += reinterpret_cast<size_t>(r);
        }
    const int size = settings_.shadowMapSize;
    glViewport(0, 0, size, size);
    glUseProgram(depthProgram_);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // glClear obeys the depth mask, so it has to be on before the static map is cleared.
    glDepthMask(GL_TRUE);
    // Back faces only: the lit faces then never shadow themselves.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_FRONT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths a little away from the light, more on slopes, against a surface
    // shadowing itself through rounding. Both passes use it, so static and moving casters are
    // biased alike.
    glPolygonOffset(1.5f, 2.0f);
    // Exact comparison of the matrices works because the focus is snapped: the same step and the
    // same light give the same floats.
    const bool redraw = !staticValid_ || lightViewProj != staticViewProj_ || count != staticCount_ || sum != staticSum_;
    if (redraw) {
        glBindFramebuffer(GL_FRAMEBUFFER, staticFbo_);
        glClear(GL_DEPTH_BUFFER_BIT);
        DrawCasters(lightViewProj, true, eye);
        staticViewProj_ = lightViewProj;
        staticCount_ = count;
        staticSum_ = sum;
        staticValid_ = true;
        ++staticRedraws_;
    }
    // Must come before the moving casters are drawn. It wipes those of the last frame and empties
    // movingTiles_, which DrawCasters then fills for the next. After a redraw the whole map is
    // copied, since every tile may differ.
    RestoreStaticDepth(redraw);
    // RestoreStaticDepth leaves the static map bound for reading, so both bindings are set back to
    // the shadow map here.
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    DrawCasters(lightViewProj, false, eye);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glCullFace(GL_BACK);
    glBindVertexArray(0);
    return lightViewProj;
}

// Draws either the static or the moving casters into the framebuffer that is bound, with the depth
// program and state that DrawShadowMap has set. Transparent and unlit materials cast nothing; a
// renderer without a material does cast.
void GlRenderer::DrawCasters(const glm::mat4& lightViewProj, bool statics, const glm::vec3& eye) {
    for (MeshRenderer* r : AllMeshRenderers()) {
        if (r->isStatic != statics || !r->castShadows || !r->enabled || !r->mesh || r->mesh->vertices.empty()) continue;
        if (r->sharedMaterial && (r->sharedMaterial->transparent || r->sharedMaterial->unlit)) continue;
        GameObject* go = r->gameObject();
        if (!go || !go->activeInHierarchy()) continue;
        glm::vec3 mn, mx;
        r->WorldBounds(mn, mx);
        const LightBox box(lightViewProj, mn, mx);
        // Strict on the light's side too: what lies before the near plane would be clipped away
        // anyway.
        if (!box.Reaches(true)) continue;
        // A person's limbs far off throw shadows a few pixels wide: drawn near only.
        if (!statics && glm::length(mx - mn) < kSmallCaster && glm::distance((mn + mx) * 0.5f, eye) > kSmallCasterReach)
            continue;
        // An upload ends with no vertex array bound, so it has to come before the binding below.
        const MeshEntry* e = Upload(r->mesh);
        if (!e || !e->vao || e->indexCount == 0) continue;
        const glm::mat4 mvp = lightViewProj * r->transform()->localToWorldMatrix();
        glUniformMatrix4fv(depthMvp_, 1, GL_FALSE, glm::value_ptr(mvp));
        glBindVertexArray(e->vao);
        glDrawElements(GL_TRIANGLES, e->indexCount, GL_UNSIGNED_INT, nullptr);
        ++lastShadowDraws_;
        // Static casters are part of the map that gets copied back, so only moving ones leave
        // something to undo.
        if (!statics) MarkMovingDepth(box.lo, box.hi);
    }
}

// Tile edges in texels: tile i spans [Edge(i), Edge(i + 1)).
static int TileEdge(int i, int size) { return i * size / GlRenderer::kShadowTiles; }

// Notes the tiles a moving caster may have drawn over, as one bit per column in each row's word.
// Marking too many tiles only costs copying; missing one would leave an old shadow behind.
void GlRenderer::MarkMovingDepth(const glm::vec3& lo, const glm::vec3& hi) {
    // Light clip space to tiles, a texel wider each side for the rasteriser's rounding.
    const float size = static_cast<float>(settings_.shadowMapSize), margin = 1.0f / size;
    // Clip -1 to 1 becomes 0 to 1, then a tile. With 32 tiles, clip 0.5 is 0.75 of the way, tile
    // 24. Clip 1 would give one past the end, hence the min; parts outside the map are clamped to
    // its edge tiles.
    auto tile = [&](float clip) {
        const float t = std::clamp(clip * 0.5f + 0.5f, 0.0f, 1.0f);
        return std::min(static_cast<int>(t * kShadowTiles), kShadowTiles - 1);
    };
    // A texel spans 2 / size in clip space, which is 2 * margin.
    const int x0 = tile(lo.x - 2 * margin), x1 = tile(hi.x + 2 * margin);
    const int y0 = tile(lo.y - 2 * margin), y1 = tile(hi.y + 2 * margin);
    // Sets bits x0 to x1: for 3 to 5, (1 << 3) - 1 is 7, moved up by 3 gives 56. All 32 columns
    // are a case apart, because shifting a 32-bit value by 32 is undefined.
    const uint32_t columns = (x1 - x0 == 31 ? ~0u : ((1u << (x1 - x0 + 1)) - 1)) << x0;
    for (int y = y0; y <= y1; ++y) movingTiles_[static_cast<size_t>(y)] |= columns;
}

// Puts the static depths back into the shadow map, wholly or only where movingTiles_ is set. Blits
// are clipped by the scissor test, which Draw has switched off by now. Depth can only be blitted
// with GL_NEAREST.
void GlRenderer::RestoreStaticDepth(bool all) {
    const int size = settings_.shadowMapSize;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, staticFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo_);
    if (all) {
        glBlitFramebuffer(0, 0, size, size, 0, 0, size, size, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    } else {
        // Elsewhere the map still holds the static depths of the last copy:
        // only what moving casters drew over since goes back, run by run of
        // a row of tiles (a software driver copies every texel itself).
        for (int row = 0; row < kShadowTiles; ++row) {
            uint32_t bits = movingTiles_[static_cast<size_t>(row)];
            while (bits) {
                // Takes the lowest run of set bits. For 01110110 that is first 1 and run 2, one
                // blit for both tiles; the next round finds first 4 and run 3, and then nothing is
                // left.
                const int first = std::countr_zero(bits), run = std::countr_one(bits >> first);
                const int x0 = TileEdge(first, size), x1 = TileEdge(first + run, size);
                const int y0 = TileEdge(row, size), y1 = TileEdge(row + 1, size);
                glBlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
                // Clears the run just copied. A run of 32 is handled apart for the same reason as
                // in MarkMovingDepth.
                bits &= run == 32 ? 0u : ~(((1u << run) - 1) << first);
            }
        }
    }
    // Holds for both branches: from here the map equals the static one, so nothing is marked until
    // moving casters are drawn.
    movingTiles_.fill(0);
}

// With drawOnRequest set, visibility is still brought up to date, but the picture waits until Draw
// is called directly.
void GlRenderer::OnRender(Engine&) {
    if (drawOnRequest) {
        const int w = Width(), h = Height();
        if (w > 0 && h > 0) UpdateVisibility(static_cast<float>(w) / static_cast<float>(h));
        return;
    }
    Draw();
}

// Fills the opaque and transparent lists for this frame. Draw must have run UpdateVisibility
// before, and must have settled shadowsDrawn_, or no item would be marked as shadowed. The items
// hold plain pointers and are rebuilt on each call.
void GlRenderer::CollectItems(const glm::vec3& eye, const glm::mat4& lightViewProj) {
    opaque_.clear();
    transparent_.clear();
    for (MeshRenderer* r : AllMeshRenderers()) {
        if (!r->isVisible() || !r->mesh || r->mesh->vertices.empty()) continue;
        const Material* m = r->sharedMaterial ? r->sharedMaterial.get() : &MissingMaterial();
        glm::vec3 mn, mx;
        r->WorldBounds(mn, mx);
        // Distance to the nearest point of the box, 0 when the camera is inside it. Transparent
        // items use the middle instead: for a box from 10 to 30 metres straight ahead, an opaque
        // item gets 10 and a transparent one 20.
        const float d = glm::distance(eye, glm::clamp(eye, mn, mx));
        const bool shadowed = shadowsDrawn_ && LightBox(lightViewProj, mn, mx).Reaches(false);
        (m->transparent ? transparent_ : opaque_)
            .push_back({r, m, m->transparent ? glm::distance(eye, (mn + mx) * 0.5f) : d, shadowed});
    }
    // By queue, nearest first: hidden fragments then fail the depth test early.
    std::stable_sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) {
        if (a.material->renderQueue != b.material->renderQueue) return a.material->renderQueue < b.material->renderQueue;
        return a.distance < b.distance;
    });
    // Farthest first, since blending needs what lies behind to be there already. Ties keep the
    // order of the renderer list, so equal distances do not swap from frame to frame.
    std::stable_sort(transparent_.begin(), transparent_.end(),
                     [](const Item& a, const Item& b) { return a.distance > b.distance; });
}

void GlRenderer::Draw() {
    // Reset before the early return, so a minimised window reports no draws rather than those of
    // an earlier frame.
    lastDraws_ = 0;
    lastShadowDraws_ = 0;
    shadowsDrawn_ = false;
    const int w = Width(), h = Height();
    if (w <= 0 || h <= 0) return;  // minimised
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    UpdateVisibility(aspect);
    // Every 300th drawn frame is often enough to free GL objects whose owners have gone.
    if (++frames_ % 300 == 0) ReleaseExpired();

    Camera* cam = Camera::main();
    // Scissor test and write masks also limit glClear, so whatever was set since the last frame is
    // undone first.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    window_.MarkFrameDrawn();
    // Without a camera the window is still cleared, so it does not show leftover contents.
    if (!cam) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, w, h);
        glClearColor(0.08f, 0.08f, 0.1f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }

    const glm::mat4 viewProj = cam->ProjectionMatrix(aspect) * cam->ViewMatrix();
    const glm::vec3 eye = cam->transform()->position();

    // Without a light, a sun from above, behind the right shoulder.
    glm::vec3 toLight = glm::normalize(glm::vec3(-0.35f, 1.0f, -0.45f));
    glm::vec3 lightColor(0.85f);
    glm::vec3 ambient(0.35f, 0.38f, 0.42f);
    Light* light = Light::Main();
    if (light) {
        // The light's forward is the way its rays travel; the shaders and the shadow camera want
        // the opposite.
        toLight = -glm::normalize(light->transform()->forward());
        lightColor = Rgb(light->color) * light->intensity;
        ambient = Rgb(light->ambient);
    }

    glm::mat4 lightViewProj(1);
    if (settings_.shadows && light && light->shadows && shadowFbo_) {
        lightViewProj = DrawShadowMap(*cam, toLight, light->shadowDistance);
        shadowsDrawn_ = true;
    }

    CollectItems(eye, lightViewProj);

    // Only now, because the shadow pass and the making of the target both change the framebuffer
    // binding.
    const bool msaa = samples_ > 1 && EnsureMsaaTarget(w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, msaa ? msaaFbo_ : 0);
    glViewport(0, 0, w, h);
    const Color sky = cam->backgroundColor;
    glClearColor(sky.r, sky.g, sky.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    GlPrograms::Frame frame;
    frame.viewProj = viewProj;
    frame.lightViewProj = lightViewProj;
    frame.eye = eye;
    frame.toLight = toLight;
    frame.lightColor = lightColor;
    frame.ambient = ambient;
    frame.fogColor = Rgb(cam->fogColor);
    // A density of 0 stands for no fog; a negative one is treated the same.
    frame.fogDensity = cam->fog ? std::max(cam->fogDensity, 0.0f) : 0.0f;
    // After the shadow pass, which made the depth program current: BeginFrame makes the first Use
    // select its program again.
    programs_.BeginFrame(frame);
    // Unit 1 is where Build pointed uShadowMap. Unit 0 must be active again afterwards, since
    // DrawItem and TextureName bind to whichever unit is active.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowsDrawn_ ? shadowTexture_ : 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Faces wind clockwise on screen when seen from outside (the world and
    // its projection are left-handed).
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);

    PassState pass;
    pass.toLight = toLight;
    for (const Item& item : opaque_) DrawItem(item, pass);
    if (!transparent_.empty()) {
        glEnable(GL_BLEND);
        // Alpha has factors of its own, so that drawing over an opaque pixel keeps it opaque: a +
        // 1 * (1 - a) is 1.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Blended surfaces are still hidden by opaque ones but do not hide each other.
        glDepthMask(GL_FALSE);
        for (const Item& item : transparent_) DrawItem(item, pass);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);

    // Blends the samples into the window's framebuffer. Source and target must be the same size
    // for this, which EnsureMsaaTarget sees to. Only colour is copied, not depth.
    if (msaa) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
}

// Returns how many triangles at the start of the index buffer face away from the light, after
// sorting the buffer once for this placement and light. 0 means draw everything with the full
// lighting, which is right for any order, as sorting moves triangles but drops none. A changed
// light sorts again, for whichever placement asks first.
int GlRenderer::AwayTriangles(MeshEntry& e, const Mesh& mesh, const glm::mat3& normalMatrix, const glm::vec3& toLight) {
    if (e.awayTriangles >= 0) {
        // Sorted for another placement of a shared mesh: drawn whole.
        if (e.awayLight == toLight) return e.awayNormalMatrix == normalMatrix ? e.awayTriangles : 0;
    }
    // Without whole triangles there is nothing to sort.
    if (e.indexCount % 3 != 0) return 0;
    std::vector<uint32_t> indices;
    const size_t away = OrderAwayFromLightFirst(mesh, normalMatrix, toLight, indices);
    // The new order must fill the buffer exactly. This also turns away meshes whose indices Upload
    // made up, unless the sorter supplies as many.
    if (indices.size() != static_cast<size_t>(e.indexCount)) return 0;
    // The index buffer is bound through its vertex array, so this makes the write below reach the
    // right one.
    glBindVertexArray(e.vao);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                    indices.data());
    e.awayTriangles = static_cast<int>(away);
    e.awayNormalMatrix = normalMatrix;
    e.awayLight = toLight;
    return e.awayTriangles;
}

void GlRenderer::DrawItem(const Item& item, PassState& pass) {
    MeshEntry* e = Upload(item.renderer->mesh);
    if (!e || !e->vao || e->indexCount == 0) return;
    const glm::mat4 model = item.renderer->transform()->localToWorldMatrix();
    // The inverse transpose keeps normals at right angles to their faces under uneven scaling: a
    // model stretched by 2 along x scales the normal's x by 0.5.
    const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(model));
    const Material& m = *item.material;
    const uint32_t tex = TextureName(m.mainTexture, true);
    // Bound only when the material changes. TextureName has to come before this, because an upload
    // leaves the unit empty.
    if (&m != pass.material) {
        pass.material = &m;
        glBindTexture(GL_TEXTURE_2D, tex ? tex : whiteTexture_);
    }
    // Transparent and double-sided materials show their back faces too. The GL state is touched
    // only when the need differs from the previous item.
    const bool cull = !m.transparent && !m.doubleSided;
    if (cull != pass.culling) {
        pass.culling = cull;
        if (cull) glEnable(GL_CULL_FACE);
        else glDisable(GL_CULL_FACE);
    }
    using Lighting = GlPrograms::Lighting;
    const Lighting lighting = m.unlit ? Lighting::Unlit : item.shadowed ? Lighting::SunShadowed : Lighting::Sun;
    // A batch of the city that never moves keeps the faces the sun cannot
    // reach apart: they are drawn in the ambient light without the sun's
    // term and its shadow map. Not what blends: its faces keep their order.
    const int away = !m.unlit && !m.transparent && item.renderer->isStatic
                         ? AwayTriangles(*e, *item.renderer->mesh, normalMatrix, pass.toLight)
                         : 0;
    // After Upload and AwayTriangles, both of which can change the bound vertex array.
    glBindVertexArray(e->vao);
    // Meshes without normals or uvs read these constants instead.
    glVertexAttrib3f(1, 0, 1, 0);
    glVertexAttrib2f(2, 0, 0);
    auto drawRange = [&](Lighting l, int first, int count) {
        if (count <= 0) return;
        // Use comes first: the two calls after it write to the program it makes current. They run
        // for each range, as the two ranges may use different programs.
        programs_.Use(tex != 0, l);
        programs_.SetModel(model, normalMatrix);
        programs_.SetMaterial({m.color.r, m.color.g, m.color.b, m.color.a}, Rgb(m.emissionColor));
        // The offset into the index buffer is in bytes. With 10 triangles facing away, the first
        // range is indices 0 to 29 and the second starts at index 30, byte 120.
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * sizeof(uint32_t)));
    };
    // When away is 0 this range is empty and skipped, and the next one covers the whole mesh.
    drawRange(Lighting::Ambient, 0, away * 3);
    drawRange(lighting, away * 3, e->indexCount - away * 3);
    // Counts items, so a mesh drawn in two ranges counts once.
    if (++lastDraws_ % kSoftwareDrawsPerFlush == 0 && software_) glFlush();
}

// Reads the window's framebuffer as it stands, so it belongs between drawing and presenting.
// Screenshot checks that a frame is pending; this method does not. Null when the window has no
// pixels.
std::shared_ptr<Texture2D> GlRenderer::CaptureFrame() const {
    const int w = Width(), h = Height();
    if (w <= 0 || h <= 0) return nullptr;
    std::vector<uint8_t> rows(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL reads bottom row first; pictures are stored top row first.
    const size_t stride = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> pixels(rows.size());
    // With 3 rows, picture row 0 comes from GL row 2, row 1 from 1 and row 2 from 0.
    for (int y = 0; y < h; ++y)
        std::copy_n(rows.begin() + static_cast<long>(static_cast<size_t>(h - 1 - y) * stride), stride,
                    pixels.begin() + static_cast<long>(static_cast<size_t>(y) * stride));
    // Every fourth byte is alpha: the picture is made opaque whatever the framebuffer held there.
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return std::make_shared<Texture2D>(w, h, std::move(pixels));
}

bool GlRenderer::Screenshot(const std::string& path) {
    // Once a frame has been presented, the contents of the back buffer are undefined, so it is
    // refused rather than read.
    if (!window_.framePending()) {
        Debug::LogWarning("Screenshot " + path + " skipped: no finished frame to read (take it between frames)");
        return false;
    }
    std::shared_ptr<Texture2D> frame = CaptureFrame();
    if (!frame) {
        Debug::LogWarning("Screenshot " + path + " skipped: the window has no pixels (minimised)");
        return false;
    }
    const std::filesystem::path file(path);
    std::error_code ec;
    // The overload with an error code does not throw. ec is not looked at; whether the picture
    // gets written is decided by EncodePng below.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::string error;
    if (!EncodePng(*frame, file, &error)) {
        Debug::LogError("Screenshot " + path + " could not be written: " + error);
        return false;
    }
    Debug::Log("Screenshot " + path + " written (" + std::to_string(frame->Width()) + "x" +
               std::to_string(frame->Height()) + ")");
    return true;
}

}  // namespace platform
