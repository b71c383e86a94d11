#include "client/terrain/terrain_shaders.h"

namespace qs::client {

// The vertex shader lights: a merged face has the same light at every corner, so per vertex is
// exact for it and smooth for the rest, and costs a fraction of per pixel.
const char* const TERRAIN_VS = R"(
layout(location = 0) in uvec3 aPacked;
uniform mat4 uViewProj;
uniform vec3 uChunkOrigin, uEye, uSunDir, uSunColor, uSkyLight, uTorchColor;
uniform float uTime, uWind, uFogStart, uFogEnd, uSunlight, uAmbient;
out vec2 vUV;
flat out float vLayer;  // one texture layer per face: nothing to interpolate
out vec3 vWorld;
out vec3 vTint;
out vec3 vLight;   // sky and torch light, occluded; times the tint outside the water pass
out float vSky, vDepth, vFog;
flat out int vNormal;
flat out int vFlags;  // 1: water, 2: drawn solid, 4: the water's surface
flat out float vCrack;
const vec3 NORMALS[7] = vec3[7](vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0),
                                vec3(0, 0, 1), vec3(0, 0, -1), vec3(0, 1, 0));
const float FACE_SHADE[7] = float[7](0.8, 0.8, 1.0, 0.55, 0.7, 0.7, 0.9);
// Each face's directions from its bottom-left corner to its bottom-right and top-left ones.
// The light curves of the sixteen sky and block levels, level^1.4 and level^1.6 (no pow per vertex).
const float SKY_CURVE[16] = float[16](0.0, 0.02256692, 0.05955445, 0.1050611, 0.1571651, 0.214798, 0.2772579, 0.3440404, 0.4147613, 0.4891159, 0.5668553, 0.6477717, 0.7316881, 0.8184515, 0.9079282, 1.0);
const float BLOCK_CURVE[16] = float[16](0.0, 0.01312968, 0.03980173, 0.07614616, 0.1206563, 0.1724273, 0.230832, 0.2954002, 0.3657615, 0.4416132, 0.5227018, 0.6088107, 0.6997517, 0.7953593, 0.8954861, 1.0);
const vec3 RIGHT[6] = vec3[6](vec3(0, 0, -1), vec3(0, 0, 1), vec3(1, 0, 0), vec3(1, 0, 0), vec3(1, 0, 0), vec3(-1, 0, 0));
const vec3 UP[6] = vec3[6](vec3(0, 1, 0), vec3(0, 1, 0), vec3(0, 0, -1), vec3(0, 0, 1), vec3(0, 1, 0), vec3(0, 1, 0));
void main() {
    uint a = aPacked.x, b = aPacked.y, c = aPacked.z;
    vec3 pos = vec3(float(a & 511u), float((a >> 9u) & 511u), float((a >> 18u) & 511u)) / 16.0;
    int n = int((a >> 27u) & 7u);
    vNormal = n;
    float occlusion = float(a >> 30u) / 3.0;
    vUV = vec2(float(b & 511u) / 16.0, float((b >> 9u) & 511u) / 16.0);
    vLayer = float((b >> 18u) & 255u);
    vCrack = float((b >> 26u) & 3u);
    int flags = int((b >> 29u) & 7u);
    vFlags = flags;
    float sky = float(c & 15u) / 15.0;
    vSky = sky;
    vDepth = float((c >> 8u) & 15u);
    vTint = vec3(float((c >> 27u) & 31u) / 31.0, float((c >> 21u) & 63u) / 63.0, float((c >> 16u) & 31u) / 31.0);
    vec3 world = pos + uChunkOrigin;
    // A merged face can end in the middle of a neighbour's edge; rounding could open a crack of
    // sky there. Every face reaches out by about a pixel along its own plane, so none opens
    // (water is blended: an overlap would show, and a crack in it would not).
    if (n < 6 && (flags & 1) == 0) {
        uint corner = (c >> 12u) & 3u;
        vec2 out2 = vec2(corner == 1u || corner == 2u ? 1.0 : -1.0, corner >= 2u ? 1.0 : -1.0);
        float reach = 0.0015 + 0.0012 * length(world - uEye);
        world += (RIGHT[n] * out2.x + UP[n] * out2.y) * reach;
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
    // Sky light brings the day's ambient and, where the sky is open above, the sun; block light
    // brings the warm light of torches; a little always remains so nothing is pitch black.
    float direct = n == 6 ? max(uSunDir.y, 0.0) * 0.7 + 0.3 : max(dot(NORMALS[n], uSunDir), 0.0);
    float open = smoothstep(0.8, 1.0, sky);
    vec3 day = uSkyLight * (uAmbient * FACE_SHADE[n]) + uSunColor * (direct * uSunlight * 0.65 * open);
    vec3 torch = uTorchColor * (BLOCK_CURVE[(c >> 4u) & 15u] * (0.6 + 0.4 * FACE_SHADE[n]));
    vLight = (day * SKY_CURVE[c & 15u] + torch + vec3(0.012)) * (0.45 + occlusion * 0.55);
#ifndef WATER
    // A face has one tint at every corner, so the product interpolates as the two did apart, and
    // the pixel has three values fewer to interpolate.
    vLight *= vTint;
#endif
}
)";

// Opaque and cut-out terrain; with WATER defined, the translucent pass (water and glass). The
// software rasteriser pays for both sides of a branch on every block of pixels, so work that few
// chunks need is compiled in only for them: CRACK (a damaged block), FOAM (water at a shore),
// UNDER (a water surface the eye is below), FLASH (an explosion lights the scene).
const char* const TERRAIN_FS = R"(
in vec2 vUV;
flat in float vLayer;
in vec3 vWorld;
in vec3 vTint;
in vec3 vLight;
in float vSky, vDepth, vFog;
flat in int vNormal;
flat in int vFlags;
flat in float vCrack;
uniform sampler2DArray uTiles;
uniform vec3 uEye, uSunDir, uSunColor, uSkyLight, uFogColor, uZenith, uHorizon;
uniform float uSunlight, uAmbient, uAlphaCut, uTime;
uniform vec4 uFlashPos[4];  // xyz, radius
uniform vec3 uFlashColor[4];
uniform int uFlashCount;
out vec4 outColor;
const vec3 NORMALS[7] = vec3[7](vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0),
                                vec3(0, 0, 1), vec3(0, 0, -1), vec3(0, 1, 0));
float Hash1(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
// An explosion lights what faces it, for a moment.
vec3 Flashes() {
    vec3 sum = vec3(0.0);
    for (int i = 0; i < uFlashCount; ++i) {
        vec3 d = uFlashPos[i].xyz - vWorld;
        float dist = length(d);
        float reach = max(0.0, 1.0 - dist / uFlashPos[i].w);
        float facing = vNormal == 6 ? 1.0 : max(dot(NORMALS[vNormal], d / max(dist, 0.001)), 0.0) * 0.7 + 0.3;
        sum += uFlashColor[i] * (reach * reach * facing);
    }
    return sum;
}
#ifdef WATER
float Noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    float a = Hash1(i), b = Hash1(i + vec2(1, 0)), c = Hash1(i + vec2(0, 1)), d = Hash1(i + vec2(1, 1));
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}
// Coloured and made clear by the depth under it, rippling, reflecting the sky and the sun,
// foaming where it meets the shore; seen from below, bright and half clear.
vec4 Water(vec4 texel, vec3 light) {
    float shallow = 1.0 - smoothstep(0.0, 7.0, vDepth);
    vec3 base = mix(vec3(0.02, 0.13, 0.30), vec3(0.10, 0.48, 0.52), shallow) * (0.8 + 0.4 * texel.b);
    vec2 p = vWorld.xz;
    vec2 slope = vec2(cos(p.x * 1.3 + uTime * 1.6) + 0.6 * cos((p.x + p.y) * 2.1 + uTime * 2.3),
                      cos(p.y * 1.7 - uTime * 1.3) + 0.6 * cos((p.x - p.y) * 1.9 - uTime * 1.9)) * 0.06;
    vec3 normal = normalize(vec3(slope.x, 1.0, slope.y));
    vec3 view = normalize(vWorld - uEye);
    float open = smoothstep(0.8, 1.0, vSky);
    if ((vFlags & 4) == 0) return vec4(base * light, 0.75);  // a side of a pool seen through glass, a waterfall's edge
#ifdef UNDER
    if (!gl_FrontFacing) {
        vec3 under = mix(base * 2.2, uSkyLight * uAmbient * 1.4, 0.35) + vec3(0.08, 0.12, 0.12) * Noise(p * 2.0 + uTime);
        return vec4(under * max(light, vec3(0.25)), 0.65);
    }
#endif
    float facing = 1.0 - max(dot(-view, normal), 0.0);
    float fresnel = facing * facing * facing * facing;
    vec3 sky = mix(uHorizon, uZenith, 0.65) * (0.35 + 0.65 * vSky);
    vec3 color = mix(base * light, sky, 0.1 + fresnel * 0.45);
    float g = max(dot(reflect(view, normal), uSunDir), 0.0), g2 = g * g, g8 = g2 * g2 * g2 * g2, g16 = g8 * g8, g64 = g16 * g16 * g16 * g16;
    color += uSunColor * (g64 * g16 * g8 * g2) * uSunlight * open * 1.5;  // the 90th power, without pow per pixel
    float foam = 0.0;
#ifdef FOAM
    if (vDepth < 1.4)
        foam = (1.0 - smoothstep(0.0, 1.4, vDepth)) * smoothstep(0.45, 0.75, Noise(p * 2.5 + vec2(uTime * 0.3, uTime * 0.2)));
#endif
    color = mix(color, vec3(0.92) * (light + vec3(0.1)), foam * 0.8);
    float alpha = mix(0.35, 0.9, smoothstep(0.0, 6.0, vDepth));
    alpha = max(max(alpha, foam * 0.85), fresnel * 0.9);
    return vec4(color, alpha);
}
#elif defined(CRACK)
vec2 Hash2(vec2 p) {
    p = vec2(dot(p, vec2(127.1, 311.7)), dot(p, vec2(269.5, 183.3)));
    return fract(sin(p) * 43758.5453);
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
#endif
void main() {
    vec3 light = vLight;
#if defined(FLASH) && defined(WATER)
    light += Flashes();
#elif defined(FLASH)
    light += Flashes() * vTint;  // the rest of the light came tinted
#endif
#ifdef WATER
    vec4 c = texture(uTiles, vec3(vUV, vLayer)) * vec4(vTint, 1.0);
    if ((vFlags & 1) != 0) {
        vec4 w = Water(c, light);
        outColor = vec4(mix(w.rgb, uFogColor, vFog * vFog), w.a);
        return;
    }
    if (c.a < uAlphaCut) discard;
    outColor = vec4(mix(c.rgb * light, uFogColor, vFog * vFog), c.a);
#else
    vec4 c = texture(uTiles, vec3(vUV, vLayer));
    // Far leaves are drawn solid: their clear texels carry the tile's average colour.
    if ((vFlags & 2) != 0) c.a = 1.0;
    if (c.a < uAlphaCut) discard;
#ifdef CRACK
    if (vCrack > 0.5) c.rgb *= 1.0 - 0.6 * Crack(vUV, vCrack);
#endif
    outColor = vec4(mix(c.rgb * light, uFogColor, vFog * vFog), 1.0);
#endif
}
)";

}  // namespace qs::client
