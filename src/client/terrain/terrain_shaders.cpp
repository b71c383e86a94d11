#include "client/terrain/terrain_shaders.h"

namespace qs::client {

const char* const TERRAIN_VS = R"(#version 330 core
layout(location = 0) in uvec3 aPacked;
uniform mat4 uViewProj;
uniform vec3 uChunkOrigin, uEye;
uniform float uTime, uWind, uFogStart, uFogEnd;
out vec3 vUV;
out vec3 vWorld;
out vec3 vTint;
out float vSky, vBlock, vOcclusion, vDepth, vFog;
flat out int vNormal;
flat out int vFlags;  // 1: water, 2: drawn solid, 4: the water's surface
flat out float vCrack;
// Each face's directions from its bottom-left corner to its bottom-right and top-left ones.
const vec3 RIGHT[6] = vec3[6](vec3(0, 0, -1), vec3(0, 0, 1), vec3(1, 0, 0), vec3(1, 0, 0), vec3(1, 0, 0), vec3(-1, 0, 0));
const vec3 UP[6] = vec3[6](vec3(0, 1, 0), vec3(0, 1, 0), vec3(0, 0, -1), vec3(0, 0, 1), vec3(0, 1, 0), vec3(0, 1, 0));
void main() {
    uint a = aPacked.x, b = aPacked.y, c = aPacked.z;
    vec3 pos = vec3(float(a & 511u), float((a >> 9u) & 511u), float((a >> 18u) & 511u)) / 16.0;
    vNormal = int((a >> 27u) & 7u);
    vOcclusion = float(a >> 30u) / 3.0;
    vUV = vec3(float(b & 511u) / 16.0, float((b >> 9u) & 511u) / 16.0, float((b >> 18u) & 255u));
    vCrack = float((b >> 26u) & 3u);
    vFlags = int((b >> 29u) & 7u);
    vSky = float(c & 15u) / 15.0;
    vBlock = float((c >> 4u) & 15u) / 15.0;
    vDepth = float((c >> 8u) & 15u);
    vTint = vec3(float((c >> 27u) & 31u) / 31.0, float((c >> 21u) & 63u) / 63.0, float((c >> 16u) & 31u) / 31.0);
    vec3 world = pos + uChunkOrigin;
    // A merged face can end in the middle of a neighbour's edge; rounding could open a crack of
    // sky there. Every face reaches out by about a pixel along its own plane, so none opens
    // (water is blended: an overlap would show, and a crack in it would not).
    if (vNormal < 6 && (vFlags & 1) == 0) {
        uint corner = (c >> 12u) & 3u;
        vec2 out2 = vec2(corner == 1u || corner == 2u ? 1.0 : -1.0, corner >= 2u ? 1.0 : -1.0);
        float reach = 0.0015 + 0.0012 * length(world - uEye);
        world += (RIGHT[vNormal] * out2.x + UP[vNormal] * out2.y) * reach;
    }
    // Grass and leaves lean in the wind; every vertex at one spot moves alike, so no cracks open.
    if (((b >> 28u) & 1u) != 0u && uWind > 0.0) {
        float phase = dot(world, vec3(0.7, 0.3, 0.9)) + uTime * 1.7;
        world.x += sin(phase) * 0.06 * uWind;
        world.z += cos(phase * 0.8 + 1.3) * 0.05 * uWind;
    }
    vWorld = world;
    gl_Position = uViewProj * vec4(world, 1.0);
    vFog = clamp((length(world - uEye) - uFogStart) / max(uFogEnd - uFogStart, 1.0), 0.0, 1.0);
}
)";

const char* const TERRAIN_FS = R"(#version 330 core
in vec3 vUV;
in vec3 vWorld;
in vec3 vTint;
in float vSky, vBlock, vOcclusion, vDepth, vFog;
flat in int vNormal;
flat in int vFlags;
flat in float vCrack;
uniform sampler2DArray uTiles;
uniform vec3 uEye, uSunDir, uSunColor, uSkyLight, uTorchColor, uFogColor, uZenith, uHorizon;
uniform float uSunlight, uAmbient, uAlphaCut, uTime;
uniform vec4 uFlashPos[4];  // xyz, radius
uniform vec3 uFlashColor[4];
uniform int uFlashCount;
out vec4 outColor;
const vec3 NORMALS[7] = vec3[7](vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0),
                                vec3(0, 0, 1), vec3(0, 0, -1), vec3(0, 1, 0));
const float FACE_SHADE[7] = float[7](0.8, 0.8, 1.0, 0.55, 0.7, 0.7, 0.9);
vec2 Hash2(vec2 p) {
    p = vec2(dot(p, vec2(127.1, 311.7)), dot(p, vec2(269.5, 183.3)));
    return fract(sin(p) * 43758.5453);
}
float Noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = Hash2(i).x, b = Hash2(i + vec2(1, 0)).x, c = Hash2(i + vec2(0, 1)).x, d = Hash2(i + vec2(1, 1)).x;
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}
// Cracks of a damaged block: the edges of a cell pattern over the tile, in the tiles' own
// sixteenth-of-a-tile pixels, more cells and wider edges at each stage.
float Crack(vec2 uv, float stage) {
    vec2 g = (floor(fract(uv) * 16.0) + 0.5) / 16.0 * (1.0 + stage);
    vec2 i = floor(g), f = fract(g);
    float d1 = 8.0, d2 = 8.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) {
            vec2 r = vec2(x, y) + Hash2(i + vec2(x, y)) - f;
            float d = dot(r, r);
            if (d < d1) { d2 = d1; d1 = d; } else if (d < d2) { d2 = d; }
        }
    return sqrt(d2) - sqrt(d1) < 0.08 + 0.05 * stage ? 1.0 : 0.0;
}
// Sky light brings the day's ambient and, where the sky is open above, the sun; block light
// brings the warm light of torches; a little always remains so nothing is pitch black.
vec3 Light(int n) {
    float direct = n == 6 ? max(uSunDir.y, 0.0) * 0.7 + 0.3 : max(dot(NORMALS[n], uSunDir), 0.0);
    float open = smoothstep(0.8, 1.0, vSky);
    vec3 day = uSkyLight * (uAmbient * FACE_SHADE[n]) + uSunColor * (direct * uSunlight * 0.65 * open);
    vec3 torch = uTorchColor * (pow(vBlock, 1.6) * (0.6 + 0.4 * FACE_SHADE[n]));
    for (int i = 0; i < uFlashCount; ++i) {  // an explosion lights what faces it
        vec3 d = uFlashPos[i].xyz - vWorld;
        float dist = length(d);
        float reach = max(0.0, 1.0 - dist / uFlashPos[i].w);
        float facing = n == 6 ? 1.0 : max(dot(NORMALS[n], d / max(dist, 0.001)), 0.0) * 0.7 + 0.3;
        torch += uFlashColor[i] * (reach * reach * facing);
    }
    return (day * pow(vSky, 1.4) + torch + vec3(0.012)) * (0.45 + vOcclusion * 0.55);
}
vec4 Water(vec4 texel, vec3 light) {
    float shallow = 1.0 - smoothstep(0.0, 7.0, vDepth);
    vec3 base = mix(vec3(0.02, 0.13, 0.30), vec3(0.10, 0.48, 0.52), shallow) * (0.8 + 0.4 * texel.b);
    vec2 p = vWorld.xz;
    vec2 slope = vec2(cos(p.x * 1.3 + uTime * 1.6) + 0.6 * cos((p.x + p.y) * 2.1 + uTime * 2.3),
                      cos(p.y * 1.7 - uTime * 1.3) + 0.6 * cos((p.x - p.y) * 1.9 - uTime * 1.9)) * 0.06;
    vec3 normal = normalize(vec3(slope.x, 1.0, slope.y));
    vec3 view = normalize(vWorld - uEye);
    float open = smoothstep(0.8, 1.0, vSky);
    if ((vFlags & 4) == 0) {  // a side of a pool seen through glass, or a waterfall's edge
        return vec4(base * light, 0.75);
    }
    if (!gl_FrontFacing) {  // the surface from below: bright, rippling, half clear
        vec3 under = mix(base * 2.2, uSkyLight * uAmbient * 1.4, 0.35) + vec3(0.08, 0.12, 0.12) * Noise(p * 2.0 + uTime);
        return vec4(under * max(light, vec3(0.25)), 0.65);
    }
    float fresnel = pow(1.0 - max(dot(-view, normal), 0.0), 4.0);
    vec3 sky = mix(uHorizon, uZenith, 0.4) * (0.35 + 0.65 * vSky);
    vec3 color = mix(base * light, sky, 0.15 + fresnel * 0.6);
    color += uSunColor * pow(max(dot(reflect(view, normal), uSunDir), 0.0), 90.0) * uSunlight * open * 1.5;
    // Foam where the water meets the shore, drifting.
    float foam = (1.0 - smoothstep(0.0, 1.4, vDepth)) * smoothstep(0.45, 0.75, Noise(p * 2.5 + vec2(uTime * 0.3, uTime * 0.2)));
    color = mix(color, vec3(0.92) * (light + vec3(0.1)), foam * 0.8);
    float alpha = mix(0.35, 0.9, smoothstep(0.0, 6.0, vDepth));
    alpha = max(max(alpha, foam * 0.85), fresnel * 0.9);
    return vec4(color, alpha);
}
void main() {
    bool solid = (vFlags & 2) != 0;
    vec4 c = solid ? textureLod(uTiles, vUV, 3.0) : texture(uTiles, vUV);
    if (solid) c = vec4(c.rgb / max(c.a, 0.25), 1.0);  // far leaves: the tile's average colour
    c.rgb *= vTint;
    vec3 light = Light(vNormal);
    if ((vFlags & 1) != 0) {
        vec4 w = Water(c, light);
        outColor = vec4(mix(w.rgb, uFogColor, vFog * vFog), w.a);
        return;
    }
    if (c.a < uAlphaCut) discard;
    if (vCrack > 0.5) c.rgb *= 1.0 - 0.6 * Crack(vUV.xy, vCrack);
    outColor = vec4(mix(c.rgb * light, uFogColor, vFog * vFog), uAlphaCut > 0.1 ? 1.0 : c.a);
}
)";

// One triangle over the whole screen; each pixel finds its view ray and takes the gradient, the
// sun and moon, the stars of the night and the clouds.
const char* const SKY_VS = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 0.999, 1.0);
}
)";

const char* const SKY_FS = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uZenith, uHorizon, uSunDir, uSunColor, uEye;
uniform float uSunlight, uTime, uClouds, uStarAngle;
out vec4 outColor;
float Hash(vec3 p) { return fract(sin(dot(p, vec3(127.1, 311.7, 74.7))) * 43758.5453); }
float Hash2(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float Noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash2(i), Hash2(i + vec2(1, 0)), u.x), mix(Hash2(i + vec2(0, 1)), Hash2(i + vec2(1, 1)), u.x), u.y);
}
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uEye);
    float up = clamp(dir.y, -1.0, 1.0);
    vec3 sky = mix(uHorizon, uZenith, pow(max(up, 0.0), 0.55));
    if (up < 0.0) sky = mix(uHorizon, uHorizon * 0.8, min(-up * 4.0, 1.0));
    float night = 1.0 - smoothstep(0.0, 0.6, uSunlight);
    // Stars turn with the sky and fade at dawn.
    if (night > 0.0 && up > 0.0) {
        float s = sin(uStarAngle), c = cos(uStarAngle);
        vec3 d = vec3(dir.x, c * dir.y - s * dir.z, s * dir.y + c * dir.z);
        vec3 cell = floor(d * 180.0);
        float h = Hash(cell);
        float twinkle = 0.7 + 0.3 * sin(uTime * 3.0 + h * 40.0);
        sky += vec3(0.9, 0.92, 1.0) * step(0.9975, h) * twinkle * night * smoothstep(0.0, 0.15, up);
    }
    float sun = dot(dir, uSunDir);
    sky += uSunColor * (smoothstep(0.9985, 0.9993, sun) * 1.5 + pow(max(sun, 0.0), 64.0) * 0.25) * max(uSunlight, 0.15);
    // The moon stands opposite the sun, pale, with a darker sea on its face.
    float moon = dot(dir, -uSunDir);
    if (moon > 0.998) {
        float disc = smoothstep(0.9990, 0.9994, moon);
        float mare = Noise(dir.xz * 900.0) * 0.25;
        sky = mix(sky, vec3(0.86, 0.88, 0.95) * (1.0 - mare), disc * (0.35 + 0.65 * night));
    }
    sky += vec3(0.5, 0.55, 0.7) * pow(max(moon, 0.0), 200.0) * 0.15 * night;
    // Clouds on a layer high above the island, drifting with the wind.
    if (uClouds > 0.0 && dir.y > 0.02) {
        float t = (190.0 - uEye.y) / dir.y;
        vec2 p = (uEye.xz + dir.xz * t) * 0.006 + vec2(uTime * 0.004, uTime * 0.0015);
        float n = Noise(p) * 0.5 + Noise(p * 2.1 + 7.3) * 0.3 + Noise(p * 4.3 + 3.1) * 0.2;
        float cover = smoothstep(0.52, 0.75, n) * exp(-t * 0.0012) * uClouds;
        vec3 lit = mix(vec3(0.12, 0.13, 0.18), vec3(1.0, 0.98, 0.95), uSunlight) + uSunColor * 0.15 * uSunlight;
        sky = mix(sky, lit * (0.85 + 0.15 * n), cover);
    }
    outColor = vec4(sky, 1.0);
}
)";

}  // namespace qs::client
