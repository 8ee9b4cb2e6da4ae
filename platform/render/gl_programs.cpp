/*
 * Compiles and links shader programs and feeds them their uniforms. Build makes one program for
 * each pairing of texturing and lighting from the same two sources, told apart by defines. In a
 * frame, BeginFrame stores the shared values, Use selects a variant and sends it those values the
 * first time the frame needs it, and SetModel and SetMaterial then write to the variant that Use
 * left current.
 */
#include "platform/render/gl_programs.h"

#include <GL/glcorearb.h>

#include <glm/gtc/type_ptr.hpp>

#include "platform/render/gl_shaders.h"

namespace platform {
namespace {

// True when `object` (a shader or a program) reports `status`; otherwise
// its log follows `what` in `error` and the object is deleted.
template <class GetIv, class GetLog, class Delete>
bool Succeeded(GLuint object, GLenum status, GetIv getIv, GetLog getLog, Delete destroy, const char* what,
               std::string* error) {
    GLint ok = 0;
    getIv(object, status, &ok);
    if (ok) return true;
    // A longer log is cut to 1023 characters and its closing zero.
    char log[1024] = {};
    getLog(object, sizeof log, nullptr, log);
    if (error) *error = std::string(what) + log;
    destroy(object);
    return false;
}

GLuint Compile(GLenum kind, const char* source, std::string* error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    const char* what = kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ";
    return Succeeded(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, glDeleteShader, what, error) ? s : 0;
}

}  // namespace

uint32_t LinkProgram(const char* vertex, const char* fragment, std::string* error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion here; GL frees them along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    return Succeeded(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, glDeleteProgram, "shader link: ", error)
               ? program
               : 0;
}

GlPrograms::~GlPrograms() {
    for (const Variant& v : variants_)
        if (v.program) glDeleteProgram(v.program);
}

bool GlPrograms::Build(std::string* error) {
    // i counts through both switches: 6 is TEXTURED 1 (6 / 4) and LIGHTING 2 (6 % 4), the index
    // Use works out for a textured draw with Lighting::Sun. The order of the enum must therefore
    // match the LIGHTING numbers the shaders test.
    for (int i = 0; i < 2 * kLightings; ++i) {
        const std::string defines = "#version 330 core\n#define TEXTURED " + std::to_string(i / kLightings) +
                                    "\n#define LIGHTING " + std::to_string(i % kLightings) + "\n";
        const std::string vertex = defines + gl_shaders::kVertexShader;
        const std::string fragment = defines + gl_shaders::kFragmentShader;
        Variant& v = variants_[i];
        v.program = LinkProgram(vertex.c_str(), fragment.c_str(), error);
        // Programs linked so far stay in variants_, where the destructor finds them.
        if (!v.program) return false;
        // A uniform the variant does not use gives -1, which the glUniform calls ignore.
        auto loc = [&](const char* name) { return glGetUniformLocation(v.program, name); };
        v.viewProj = loc("uViewProj");
        v.model = loc("uModel");
        v.normalMatrix = loc("uNormalMatrix");
        v.lightViewProj = loc("uLightViewProj");
        v.eye = loc("uEye");
        v.lightDir = loc("uLightDir");
        v.lightColor = loc("uLightColor");
        v.ambient = loc("uAmbient");
        v.color = loc("uColor");
        v.emission = loc("uEmission");
        v.fogColor = loc("uFogColor");
        v.fogDensity = loc("uFogDensity");
        // Sampler units are program state and need the program current; they last as long as it
        // does, so once is enough.
        glUseProgram(v.program);
        glUniform1i(loc("uTexture"), 0);
        glUniform1i(loc("uShadowMap"), 1);
    }
    glUseProgram(0);
    return true;
}

void GlPrograms::BeginFrame(const Frame& frame) {
    frame_ = frame;
    // A new number makes the frame stored in each variant stale without touching it. current_ is
    // dropped because another program may have been made current since.
    ++frameNumber_;
    current_ = -1;
}

bool GlPrograms::Use(bool textured, Lighting lighting) {
    const int index = (textured ? kLightings : 0) + static_cast<int>(lighting);
    if (index == current_) return false;
    current_ = index;
    Variant& v = variants_[index];
    glUseProgram(v.program);
    if (v.frame != frameNumber_) {
        v.frame = frameNumber_;
        glUniformMatrix4fv(v.viewProj, 1, GL_FALSE, glm::value_ptr(frame_.viewProj));
        glUniformMatrix4fv(v.lightViewProj, 1, GL_FALSE, glm::value_ptr(frame_.lightViewProj));
        glUniform3fv(v.eye, 1, glm::value_ptr(frame_.eye));
        glUniform3fv(v.lightDir, 1, glm::value_ptr(frame_.toLight));
        glUniform3fv(v.lightColor, 1, glm::value_ptr(frame_.lightColor));
        glUniform3fv(v.ambient, 1, glm::value_ptr(frame_.ambient));
        glUniform3fv(v.fogColor, 1, glm::value_ptr(frame_.fogColor));
        glUniform1f(v.fogDensity, frame_.fogDensity);
    }
    return true;
}

void GlPrograms::SetModel(const glm::mat4& model, const glm::mat3& normalMatrix) const {
    // Needs a Use first: with current_ at -1 there is no variant to index.
    const Variant& v = variants_[current_];
    glUniformMatrix4fv(v.model, 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix3fv(v.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
}

void GlPrograms::SetMaterial(const glm::vec4& color, const glm::vec3& emission) const {
    const Variant& v = variants_[current_];
    glUniform4fv(v.color, 1, glm::value_ptr(color));
    glUniform3fv(v.emission, 1, glm::value_ptr(emission));
}

}  // namespace platform
