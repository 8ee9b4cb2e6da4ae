#pragma once
// The GLSL of GlRenderer: the lit, fogged, shadowed main pass and the depth
// pass of the sun's shadow map.

namespace platform::gl_shaders {

// The main pass comes in variants, made by GlPrograms from these texts with
// two definitions in front: TEXTURED (0 or 1) and LIGHTING (0: unlit, 1: the
// ambient light alone, for faces turned away from the sun, 2: ambient and
// sun, 3: the sun through the shadow map). A software rasteriser runs both
// sides of every branch and interpolates every value the vertices hand on,
// so each draw gets the variant that carries and fetches only what its
// pixels use; the arithmetic of what remains is the same in all of them.
//
// Lighting and haze are per vertex: the city is made of large flat faces
// (the ground comes in tiles a block wide) and the software rasteriser of
// the test machines pays for every fragment op and every value it carries
// from the vertices. The shadow term is per fragment, from a position that
// interpolates exactly (the light's projection is orthographic).
inline constexpr const char* kVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uLightViewProj;
uniform vec3 uEye;
uniform vec3 uLightDir;    // towards the light, world space
uniform float uFogDensity;  // 0: no fog
// Every variant puts a vertex at the same depth: faces of one mesh drawn by
// two of them meet and overlap without seams.
invariant gl_Position;
#if LIGHTING >= 1
out float vAmbient;
#endif
#if LIGHTING >= 2
out float vLambert;
#endif
out float vFog;
#if TEXTURED
out vec2 vUv;
#endif
#if LIGHTING == 3
out vec3 vShadow;
#endif
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    gl_Position = uViewProj * world;
#if LIGHTING >= 1
    vec3 n = normalize(uNormalMatrix * aNormal);
    // Sky above, a darker bounce from the ground below.
    vAmbient = 0.8 + 0.2 * n.y;
#endif
#if LIGHTING >= 2
    vLambert = max(dot(n, uLightDir), 0.0);
#endif
    float d = length(world.xyz - uEye) * uFogDensity;
    vFog = 1.0 - exp(-d * d);
#if LIGHTING == 3
    vShadow = (uLightViewProj * world).xyz * 0.5 + 0.5;
#endif
#if TEXTURED
    // Mesh uvs have v up; texture rows are stored top row first.
    vUv = vec2(aUv.x, 1.0 - aUv.y);
#endif
}
)";

inline constexpr const char* kFragmentShader = R"(
#if LIGHTING >= 1
in float vAmbient;
#endif
#if LIGHTING >= 2
in float vLambert;
#endif
in float vFog;
#if TEXTURED
in vec2 vUv;
#endif
#if LIGHTING == 3
in vec3 vShadow;
#endif
uniform vec4 uColor;
uniform vec3 uEmission;
uniform vec3 uLightColor;  // colour times intensity
uniform vec3 uAmbient;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
    vec4 base = uColor;
#if TEXTURED
    base *= texture(uTexture, vUv);
#endif
#if LIGHTING == 0
    vec3 light = vec3(1.0);
#elif LIGHTING == 1
    // What the sun adds to a face turned away from it: nothing.
    vec3 light = uAmbient * vAmbient;
#else
    float lit = vLambert;
#if LIGHTING == 3
    if (lit > 0.0) {
        vec2 c = abs(vShadow.xy * 2.0 - 1.0);
        float edge = max(c.x, c.y);
        if (edge < 1.0 && vShadow.z < 1.0)
            lit *= mix(texture(uShadowMap, vec3(vShadow.xy, vShadow.z - 0.0004)), 1.0, smoothstep(0.85, 1.0, edge));
    }
#endif
    vec3 light = uAmbient * vAmbient + uLightColor * lit;
#endif
    fragColor = vec4(mix(base.rgb * light + uEmission, uFogColor, vFog), base.a);
}
)";

inline constexpr const char* kDepthVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uMvp;
void main() { gl_Position = uMvp * vec4(aPosition, 1.0); }
)";

inline constexpr const char* kDepthFragmentShader = R"(#version 330 core
void main() {}
)";

}  // namespace platform::gl_shaders
