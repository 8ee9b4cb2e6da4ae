#pragma once
// The main pass's shader programs, one per texturing and lighting (see
// gl_shaders.h), and the linking of GL programs.
#include <cstdint>
#include <string>

#include <glm/glm.hpp>

namespace platform {

/// A linked program of the two stages' texts; 0 with the reason in `error`.
uint32_t LinkProgram(const char* vertex, const char* fragment, std::string* error);

class GlPrograms {
public:
    /// What a draw's pixels take from the lights.
    enum class Lighting { Unlit, Ambient, Sun, SunShadowed };
    /// The values every draw of a frame shares.
    struct Frame {
        glm::mat4 viewProj{1}, lightViewProj{1};
        glm::vec3 eye{0}, toLight{0, 1, 0}, lightColor{1}, ambient{0}, fogColor{0};
        float fogDensity = 0;
    };

    GlPrograms() = default;
    GlPrograms(const GlPrograms&) = delete;
    GlPrograms& operator=(const GlPrograms&) = delete;
    ~GlPrograms();

    /// Links every variant; false with the reason in `error`.
    bool Build(std::string* error);
    /// From now on, each program gets `frame` when it is first used.
    void BeginFrame(const Frame& frame);
    /// Makes the variant current (its frame values set); true when it was
    /// not current before, so that the per-draw values must be set again.
    bool Use(bool textured, Lighting lighting);
    /// The current variant's per-draw values.
    void SetModel(const glm::mat4& model, const glm::mat3& normalMatrix) const;
    void SetMaterial(const glm::vec4& color, const glm::vec3& emission) const;
    /// No variant is current (another program was made current).
    void Forget() { current_ = -1; }

private:
    struct Variant {
        uint32_t program = 0;
        int viewProj = -1, model = -1, normalMatrix = -1, lightViewProj = -1, eye = -1, lightDir = -1,
            lightColor = -1, ambient = -1, color = -1, emission = -1, fogColor = -1, fogDensity = -1;
        int64_t frame = -1;  // the frame whose values it has
    };
    static constexpr int kLightings = 4;
    Variant variants_[2 * kLightings];
    Frame frame_;
    int64_t frameNumber_ = 0;
    int current_ = -1;
};

}  // namespace platform
