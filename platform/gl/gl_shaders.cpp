// The renderer's shaders. They are written for a software rasteriser as much as for a
// phone's GPU: little per pixel, the rest per vertex.
#include "platform/gl/gl_internal.h"

namespace engine::gldetail {

// Lighting and fog are worked out per vertex: the faces are flat or gently curved, and a
// software rasteriser pays for every instruction per pixel.
// Each drawn mesh part is an instance: its model and normal matrices and its material's
// look come as per-instance attributes, so one call draws every copy of a mesh part that
// shares a picture (trees, lamps, cones, coins, the traffic), whatever their colours.
const char* const kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec3 iNormal0;
layout(location = 9) in vec3 iNormal1;
layout(location = 10) in vec3 iNormal2;
layout(location = 11) in vec4 iColor;
layout(location = 12) in vec4 iEmissionLit;
layout(location = 13) in vec4 iUvST;
uniform mat4 uViewProj;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPos;
uniform vec4 uFog;
out vec2 vUv;
out vec3 vLight;
out vec4 vTint;
out float vFog;
flat out vec4 vColor;
flat out vec3 vEmission;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 w = model * vec4(aPos, 1.0);
    vec3 n = normalize(mat3(iNormal0, iNormal1, iNormal2) * aNormal);
    // Hemisphere ambient: faces turned up take the sky's light, faces turned down the ground's.
    vec3 ambient = mix(uAmbientGround, uAmbient, n.y * 0.5 + 0.5);
    vLight = iEmissionLit.w > 0.5 ? ambient + uLightColor * max(dot(n, -uLightDir), 0.0) : vec3(1.0);
    vTint = aColor;
    vColor = iColor;
    vEmission = iEmissionLit.xyz;
    float f = uFog.w * length(w.xyz - uCameraPos);
    vFog = uFog.w > 0.0 ? exp(-f * f) : 1.0;
    vUv = aUv * iUvST.xy + iUvST.zw;
    gl_Position = uViewProj * w;
}
)";

// MESH_TEXTURED is defined per program: materials without a picture skip the texture read,
// the dearest part of a pixel on a software rasteriser.
const char* const kMeshFragment = R"(
in vec2 vUv;
in vec3 vLight;
in vec4 vTint;
in float vFog;
flat in vec4 vColor;
flat in vec3 vEmission;
uniform sampler2D uTex;
uniform vec4 uFog;
out vec4 fragColor;
void main() {
#if MESH_TEXTURED
    vec4 albedo = texture(uTex, vUv) * vColor * vTint;
#else
    vec4 albedo = vColor * vTint;
#endif
    vec3 c = albedo.rgb * vLight + vEmission;
    fragColor = vec4(mix(uFog.rgb, c, vFog), albedo.a);
}
)";

// The sky is drawn after the opaque meshes at the far plane, so only the pixels they left
// uncovered are filled. Its gradient is worked out at the points of a screen grid and
// blended between them: a software rasteriser pays per pixel for anything more.
const char* const kSkyVertex = R"(#version 330 core
layout(location = 0) in vec2 aNdc;
uniform mat4 uInvViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec3 vColor;
void main() {
    vec4 far = uInvViewProj * vec4(aNdc, 1.0, 1.0);
    vec4 near = uInvViewProj * vec4(aNdc, -1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - near.xyz / near.w);
    float y = dir.y;
    vColor = y > 0.0 ? mix(uHorizon, uTop, sqrt(y)) : mix(uHorizon, uGround, min(1.0, -y * 3.0));
    gl_Position = vec4(aNdc, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(#version 330 core
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

const char* const kSpriteVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uMvp;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uMvp * vec4(aPos, 1.0);
}
)";

// The sprite programs' fragment shader: SPRITE_MODE is the SpriteMode, defined per program.
// No discard: a fully transparent blended pixel changes nothing, and a discard keeps the
// rasteriser from its cheaper paths.
const char* const kSpriteFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
#if SPRITE_MODE == 0
    c *= texture(uTex, vUv);
#elif SPRITE_MODE == 1
    c.a *= texture(uTex, vUv).r;
#elif SPRITE_MODE == 2
    vec2 d = vUv * 2.0 - 1.0;
    c.a *= clamp(1.0 - dot(d, d), 0.0, 1.0);
#endif
    fragColor = c;
}
)";

}  // namespace engine::gldetail
