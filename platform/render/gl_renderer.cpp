#include "platform/render/gl_renderer.h"

#include <GL/glcorearb.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/core/debug.h"
#include "platform/core/game_object.h"
#include "platform/render/sdl_window.h"

namespace platform {
namespace {

// Lighting is per vertex: the city is made of large flat faces and the
// software rasteriser of the test machines pays for every fragment op.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uMvp;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform vec3 uLightDir;    // towards the light, world space
uniform vec3 uLightColor;  // colour times intensity
uniform vec3 uAmbient;
uniform int uUnlit;
out vec3 vLight;
out vec2 vUv;
void main() {
    gl_Position = uMvp * vec4(aPosition, 1.0);
    vec3 n = normalize(uNormalMatrix * aNormal);
    float lambert = max(dot(n, uLightDir), 0.0);
    vLight = uUnlit != 0 ? vec3(1.0) : uAmbient + uLightColor * lambert;
    // Mesh uvs have v up; texture rows are stored top row first.
    vUv = vec2(aUv.x, 1.0 - aUv.y);
}
)";

constexpr const char* kFragmentShader = R"(#version 330 core
in vec3 vLight;
in vec2 vUv;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    vec4 base = uColor * texture(uTexture, vUv);
    fragColor = vec4(base.rgb * vLight + uEmission, base.a);
}
)";

GLuint Compile(GLenum kind, const char* source, std::string* error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

glm::vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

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

}  // namespace

std::unique_ptr<GlRenderer> GlRenderer::Create(SdlWindow& window, std::string* error) {
    std::unique_ptr<GlRenderer> r(new GlRenderer(window));
    if (!r->Init(error)) return nullptr;
    return r;
}

bool GlRenderer::Init(std::string* error) {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!version) {
        if (error) *error = "no current OpenGL context";
        return false;
    }
    Debug::Log(std::string("OpenGL ") + version + " on " + (renderer ? renderer : "an unknown renderer"));

    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader, error);
    if (!vs) return false;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program_, sizeof log, nullptr, log);
        if (error) *error = std::string("shader link: ") + log;
        return false;
    }
    auto loc = [&](const char* name) { return glGetUniformLocation(program_, name); };
    u_.mvp = loc("uMvp");
    u_.model = loc("uModel");
    u_.normalMatrix = loc("uNormalMatrix");
    u_.lightDir = loc("uLightDir");
    u_.lightColor = loc("uLightColor");
    u_.ambient = loc("uAmbient");
    u_.unlit = loc("uUnlit");
    u_.color = loc("uColor");
    u_.emission = loc("uEmission");
    u_.texture = loc("uTexture");

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

GlRenderer::~GlRenderer() {
    // Names only; the meshes and textures themselves belong to the game and
    // may be drawn again by a later renderer, which uploads them afresh.
    for (auto& [key, e] : meshes_) {
        if (auto m = e.mesh.lock()) m->gpuVao = m->gpuVbo = m->gpuIbo = 0;
        Release(e);
    }
    for (auto& [key, e] : textures_) {
        if (auto t = e.texture.lock()) t->SetGpuHandle(0);
        glDeleteTextures(1, &e.name);
    }
    if (whiteTexture_) glDeleteTextures(1, &whiteTexture_);
    if (program_) glDeleteProgram(program_);
}

int GlRenderer::Width() const { return window_.DrawableWidth(); }
int GlRenderer::Height() const { return window_.DrawableHeight(); }

void GlRenderer::Release(MeshEntry& e) {
    if (e.vao) glDeleteVertexArrays(1, &e.vao);
    if (e.vbo) glDeleteBuffers(1, &e.vbo);
    if (e.ibo) glDeleteBuffers(1, &e.ibo);
    e.vao = e.vbo = e.ibo = 0;
}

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

const GlRenderer::MeshEntry* GlRenderer::Upload(const std::shared_ptr<Mesh>& mesh) {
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
    const bool hasNormals = mesh->normals.size() == n;
    const bool hasUvs = mesh->uvs.size() == n;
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
    if (indices->empty()) {
        sequential.resize(n);
        for (size_t i = 0; i < n; ++i) sequential[i] = static_cast<uint32_t>(i);
        indices = &sequential;
    }
    glGenBuffers(1, &e.ibo);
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

uint32_t GlRenderer::TextureName(const std::shared_ptr<Texture2D>& texture, bool repeat) {
    if (!texture || texture->Width() == 0 || texture->Height() == 0) return 0;
    auto it = textures_.find(texture.get());
    if (it != textures_.end() && it->second.texture.lock() == texture) return it->second.name;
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
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glBindTexture(GL_TEXTURE_2D, 0);
    texture->SetGpuHandle(e.name);
    textures_.emplace(texture.get(), e);
    return e.name;
}

void GlRenderer::OnRender(Engine&) {
    lastDraws_ = 0;
    const int w = Width(), h = Height();
    if (w <= 0 || h <= 0) return;  // minimised
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    UpdateVisibility(aspect);
    if (++frames_ % 300 == 0) ReleaseExpired();

    Camera* cam = Camera::main();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    const Color sky = cam ? cam->backgroundColor : Color{0.08f, 0.08f, 0.1f, 1};
    glClearColor(sky.r, sky.g, sky.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    window_.MarkFrameDrawn();
    if (!cam) return;

    const glm::mat4 viewProj = cam->ProjectionMatrix(aspect) * cam->ViewMatrix();
    const glm::vec3 eye = cam->transform()->position();

    // Without a light, a sun from above, behind the right shoulder.
    glm::vec3 toLight = glm::normalize(glm::vec3(-0.35f, 1.0f, -0.45f));
    glm::vec3 lightColor(0.85f);
    glm::vec3 ambient(0.35f, 0.38f, 0.42f);
    if (Light* light = FindObjectOfType<Light>()) {
        toLight = -glm::normalize(light->transform()->forward());
        lightColor = Rgb(light->color) * light->intensity;
        ambient = Rgb(light->ambient);
    }

    struct Item {
        MeshRenderer* renderer;
        const Material* material;
        float distance;
    };
    std::vector<Item> opaque, transparent;
    for (MeshRenderer* r : AllMeshRenderers()) {
        if (!r->isVisible() || !r->mesh || r->mesh->vertices.empty()) continue;
        const Material* m = r->sharedMaterial ? r->sharedMaterial.get() : &MissingMaterial();
        if (m->transparent) {
            glm::vec3 mn, mx;
            r->WorldBounds(mn, mx);
            transparent.push_back({r, m, glm::distance(eye, (mn + mx) * 0.5f)});
        } else {
            opaque.push_back({r, m, 0});
        }
    }
    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const Item& a, const Item& b) { return a.distance > b.distance; });

    glUseProgram(program_);
    glUniform3fv(u_.lightDir, 1, glm::value_ptr(toLight));
    glUniform3fv(u_.lightColor, 1, glm::value_ptr(lightColor));
    glUniform3fv(u_.ambient, 1, glm::value_ptr(ambient));
    glUniform1i(u_.texture, 0);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);

    auto draw = [&](const Item& item) {
        const MeshEntry* e = Upload(item.renderer->mesh);
        if (!e || !e->vao || e->indexCount == 0) return;
        const glm::mat4 model = item.renderer->transform()->localToWorldMatrix();
        const glm::mat4 mvp = viewProj * model;
        const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(model));
        glUniformMatrix4fv(u_.mvp, 1, GL_FALSE, glm::value_ptr(mvp));
        glUniformMatrix4fv(u_.model, 1, GL_FALSE, glm::value_ptr(model));
        glUniformMatrix3fv(u_.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
        const Material& m = *item.material;
        glUniform4f(u_.color, m.color.r, m.color.g, m.color.b, m.color.a);
        glUniform3f(u_.emission, m.emissionColor.r, m.emissionColor.g, m.emissionColor.b);
        glUniform1i(u_.unlit, m.unlit ? 1 : 0);
        const uint32_t tex = TextureName(m.mainTexture, true);
        glBindTexture(GL_TEXTURE_2D, tex ? tex : whiteTexture_);
        glBindVertexArray(e->vao);
        // Meshes without normals or uvs read these constants instead.
        glVertexAttrib3f(1, 0, 1, 0);
        glVertexAttrib2f(2, 0, 0);
        glDrawElements(GL_TRIANGLES, e->indexCount, GL_UNSIGNED_INT, nullptr);
        ++lastDraws_;
    };
    for (const Item& item : opaque) draw(item);
    if (!transparent.empty()) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        for (const Item& item : transparent) draw(item);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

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
    for (int y = 0; y < h; ++y)
        std::copy_n(rows.begin() + static_cast<long>(static_cast<size_t>(h - 1 - y) * stride), stride,
                    pixels.begin() + static_cast<long>(static_cast<size_t>(y) * stride));
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return std::make_shared<Texture2D>(w, h, std::move(pixels));
}

bool GlRenderer::Screenshot(const std::string& path) {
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
