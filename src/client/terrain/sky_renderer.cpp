#include "client/terrain/sky_renderer.h"

#include "client/terrain/terrain_renderer.h"

#include <GL/glew.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace qs::client {
namespace {

// One triangle over the whole screen; each pixel finds its view ray.
const char* const SKY_VS = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: only where nothing was drawn
}
)";

// The software rasteriser runs both sides of every branch on each block of pixels, so a feature
// that is off still costs its work: stars, moon and clouds are compiled in only where the frame
// needs them (Features), not skipped by a uniform.
const char* const SKY_FS = R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uZenith, uHorizon, uSunDir, uSunColor, uEye;
uniform float uSunlight, uTime, uStarAngle;
uniform sampler2D uCloudTexture;
out vec4 outColor;
float Hash(vec3 p) {
    p = fract(p * 0.1031);
    p += dot(p, p.zyx + 31.32);
    return fract((p.x + p.y) * p.z);
}
// x^64 by squaring: the same value as pow's, without its exp2(log2()) on every pixel.
float Pow64(float x) {
    x *= x;
    x *= x;
    x *= x;
    x *= x;
    x *= x;
    return x * x;
}
void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uEye);
    float up = clamp(dir.y, -1.0, 1.0);
    vec3 sky = mix(uHorizon, uZenith, pow(max(up, 0.0), 0.55));
    if (up < 0.0) sky = mix(uHorizon, uHorizon * 0.8, min(-up * 4.0, 1.0));
    float night = 1.0 - smoothstep(0.0, 0.6, uSunlight);
    float sun = dot(dir, uSunDir);
#ifdef NIGHT
    // Stars turn with the sky and fade at dawn.
    if (up > 0.0) {
        float s = sin(uStarAngle), c = cos(uStarAngle);
        vec3 d = vec3(dir.x, c * dir.y - s * dir.z, s * dir.y + c * dir.z);
        float h = Hash(floor(d * 180.0));
        float twinkle = 0.7 + 0.3 * sin(uTime * 3.0 + h * 40.0);
        sky += vec3(0.9, 0.92, 1.0) * step(0.9975, h) * twinkle * night * smoothstep(0.0, 0.15, up);
    }
#endif
    sky += uSunColor * (smoothstep(0.9985, 0.9993, sun) * 1.5 + Pow64(max(sun, 0.0)) * 0.25) * max(uSunlight, 0.15);
    // The moon stands opposite the sun, pale, with darker seas on its face.
#ifdef MOON
    float moon = -sun;
    if (moon > 0.998) {
        float disc = smoothstep(0.9990, 0.9994, moon);
        float mare = Hash(floor(dir * 900.0)) * 0.2;
        sky = mix(sky, vec3(0.86, 0.88, 0.95) * (1.0 - mare), disc * (0.35 + 0.65 * night));
    }
#endif
#ifdef NIGHT
    sky += vec3(0.5, 0.55, 0.7) * pow(max(-sun, 0.0), 200.0) * 0.15 * night;
#endif
#ifdef CLOUDS
    // Clouds on a layer high above the island, drifting with the wind.
    if (dir.y > 0.02) {
        float t = (190.0 - uEye.y) / dir.y;
        vec2 p = (uEye.xz + dir.xz * t) * 0.0025 + vec2(uTime * 0.0016, uTime * 0.0006);
        float n = texture(uCloudTexture, p).r;
        float cover = smoothstep(0.5, 0.72, n) * (1.0 / (1.0 + t * 0.0015));
        vec3 lit = mix(vec3(0.12, 0.13, 0.18), vec3(1.0, 0.98, 0.95), uSunlight) + uSunColor * 0.15 * uSunlight;
        sky = mix(sky, lit * (0.8 + 0.2 * n), cover);
    }
#endif
    outColor = vec4(sky, 1.0);
}
)";

// Value noise on a lattice that wraps at `period`, so the texture tiles.
float LatticeNoise(float x, float y, int period, std::uint32_t seed) {
    auto hash = [&](int i, int j) {
        std::uint32_t h = static_cast<std::uint32_t>((i % period + period) % period) * 73856093u ^
                          static_cast<std::uint32_t>((j % period + period) % period) * 19349663u ^ seed * 83492791u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return static_cast<float>(h & 0xFFFF) / 65535.0f;
    };
    const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(i), fy = y - static_cast<float>(j);
    const float ux = fx * fx * (3 - 2 * fx), uy = fy * fy * (3 - 2 * fy);
    const float a = hash(i, j), b = hash(i + 1, j), c = hash(i, j + 1), d = hash(i + 1, j + 1);
    return (a + (b - a) * ux) * (1 - uy) + (c + (d - c) * ux) * uy;
}

}  // namespace

std::vector<std::uint8_t> SkyRenderer::CloudTexels() {
    std::vector<std::uint8_t> texels(CLOUD_SIZE * CLOUD_SIZE);
    for (int y = 0; y < CLOUD_SIZE; ++y)
        for (int x = 0; x < CLOUD_SIZE; ++x) {
            float sum = 0, weight = 0, amplitude = 1;
            for (int octave = 0, period = 4; octave < 4; ++octave, period *= 2, amplitude *= 0.5f) {
                const float scale = static_cast<float>(period) / CLOUD_SIZE;
                sum += amplitude * LatticeNoise(x * scale, y * scale, period, static_cast<std::uint32_t>(octave + 1));
                weight += amplitude;
            }
            texels[y * CLOUD_SIZE + x] = static_cast<std::uint8_t>(std::clamp(sum / weight, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    return texels;
}

SkyRenderer::~SkyRenderer() {
    if (_clouds) glDeleteTextures(1, &_clouds);
    if (_vao) glDeleteVertexArrays(1, &_vao);
}

bool SkyRenderer::Init(Log& log) {
    for (int features = 0; features < FEATURE_SETS; ++features) {
        std::string source = "#version 330 core\n";
        if (features & NIGHT) source += "#define NIGHT\n";
        if (features & MOON) source += "#define MOON\n";
        if (features & CLOUDS) source += "#define CLOUDS\n";
        source += SKY_FS;
        if (!_shaders[features].Build("sky", SKY_VS, source.c_str(), log)) return false;
    }
    glGenVertexArrays(1, &_vao);
    const std::vector<std::uint8_t> texels = CloudTexels();
    glGenTextures(1, &_clouds);
    glBindTexture(GL_TEXTURE_2D, _clouds);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Grey RGBA: the software rasteriser samples four 8-bit channels on a faster path than one.
    std::vector<std::uint8_t> rgba(texels.size() * 4, 255);
    for (std::size_t i = 0; i < texels.size(); ++i) rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = texels[i];
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, CLOUD_SIZE, CLOUD_SIZE, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return true;
}

int SkyRenderer::Features(const ViewCamera& camera, const SceneLight& light) {
    const Daylight& d = light.daylight;
    int features = 0;
    if (d.sunlight < 0.6f) features |= NIGHT;  // where the shader's night factor is above zero
    if (light.clouds) features |= CLOUDS;
    // The moon's disc (within acos 0.998 of the point opposite the sun) inside the cone around
    // the view's diagonal: the cone holds the whole frustum, so no moon is ever left out.
    const float halfHeight = std::tan(glm::radians(camera.fieldOfView) * 0.5f);
    const float halfDiagonal = std::atan(halfHeight * std::sqrt(1.0f + camera.aspect * camera.aspect));
    const float moonRadius = std::acos(0.998f);
    const float fromView = std::acos(std::clamp(glm::dot(glm::normalize(camera.forward()), -d.sunDirection), -1.0f, 1.0f));
    if (fromView < halfDiagonal + moonRadius + 0.02f) features |= MOON;
    return features;
}

void SkyRenderer::Draw(const ViewCamera& camera, const SceneLight& light, RenderStats& stats) {
    if (!_vao) return;
    const Daylight& d = light.daylight;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    GlProgram& shader = _shaders[Features(camera, light)];
    shader.Use();
    shader.Set("uInvViewProj", glm::inverse(camera.ViewProjection()));
    shader.Set("uZenith", d.zenith);
    shader.Set("uHorizon", d.horizon);
    shader.Set("uSunDir", d.sunDirection);
    shader.Set("uSunColor", d.sunColor);
    shader.Set("uSunlight", d.sunlight);
    shader.Set("uStarAngle", d.skyTurn);
    shader.Set("uEye", camera.position);
    shader.Set("uTime", light.time);
    shader.Set("uCloudTexture", 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, _clouds);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    ++stats.triangles;
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
}

}  // namespace qs::client
