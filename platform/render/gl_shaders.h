#pragma once
// The GLSL of GlRenderer: the lit, fogged, shadowed main pass and the depth
// pass of the sun's shadow map.

namespace platform::gl_shaders {

// Lighting and haze are per vertex: the city is made of large flat faces
// (the ground comes in tiles a block wide) and the software rasteriser of
// the test machines pays for every fragment op and every value it carries
// from the vertices. The shadow term is per fragment, from a position that
// interpolates exactly (the light's projection is orthographic).
inline constexpr const char* kVertexShader = R"(#version 330 core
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
out float vAmbient;
out float vLambert;
out float vFog;
out vec2 vUv;
out vec3 vShadow;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    gl_Position = uViewProj * world;
    vec3 n = normalize(uNormalMatrix * aNormal);
    // Sky above, a darker bounce from the ground below.
    vAmbient = 0.8 + 0.2 * n.y;
    vLambert = max(dot(n, uLightDir), 0.0);
    float d = length(world.xyz - uEye) * uFogDensity;
    vFog = 1.0 - exp(-d * d);
    vShadow = (uLightViewProj * world).xyz * 0.5 + 0.5;
    // Mesh uvs have v up; texture rows are stored top row first.
    vUv = vec2(aUv.x, 1.0 - aUv.y);
}
)";

inline constexpr const char* kFragmentShader = R"(#version 330 core
in float vAmbient;
in float vLambert;
in float vFog;
in vec2 vUv;
in vec3 vShadow;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform vec3 uLightColor;  // colour times intensity
uniform vec3 uAmbient;
uniform int uUnlit;
uniform int uTextured;  // 0: the colour alone (a white texture would change nothing)
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform int uShadows;  // 0 also where the draw lies wholly outside the shadow map
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
    // Uniform branches: the software rasteriser skips what they leave out.
    vec4 base = uColor;
    if (uTextured != 0) base *= texture(uTexture, vUv);
    vec3 light = vec3(1.0);
    if (uUnlit == 0) {
        float lit = vLambert;
        if (uShadows != 0 && lit > 0.0) {
            vec2 c = abs(vShadow.xy * 2.0 - 1.0);
            float edge = max(c.x, c.y);
            if (edge < 1.0 && vShadow.z < 1.0)
                lit *= mix(texture(uShadowMap, vec3(vShadow.xy, vShadow.z - 0.0004)), 1.0, smoothstep(0.85, 1.0, edge));
        }
        light = uAmbient * vAmbient + uLightColor * lit;
    }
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
