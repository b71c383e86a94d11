#include "client/terrain/sky_renderer.h"

#include "client/terrain/terrain_renderer.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_inverse.hpp>

#include <algorithm>
#include <cmath>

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

const char* const SKY_FS = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uZenith, uHorizon, uSunDir, uSunColor, uEye;
uniform float uSunlight, uTime, uClouds, uStarAngle;
uniform sampler2D uCloudTexture;
out vec4 outColor;
float Hash(vec3 p) {
    p = fract(p * 0.1031);
    p += dot(p, p.zyx + 31.32);
    return fract((p.x + p.y) * p.z);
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
        float h = Hash(floor(d * 180.0));
        float twinkle = 0.7 + 0.3 * sin(uTime * 3.0 + h * 40.0);
        sky += vec3(0.9, 0.92, 1.0) * step(0.9975, h) * twinkle * night * smoothstep(0.0, 0.15, up);
    }
    float sun = dot(dir, uSunDir);
    sky += uSunColor * (smoothstep(0.9985, 0.9993, sun) * 1.5 + pow(max(sun, 0.0), 64.0) * 0.25) * max(uSunlight, 0.15);
    // The moon stands opposite the sun, pale, with darker seas on its face.
    float moon = -sun;
    if (moon > 0.998) {
        float disc = smoothstep(0.9990, 0.9994, moon);
        float mare = Hash(floor(dir * 900.0)) * 0.2;
        sky = mix(sky, vec3(0.86, 0.88, 0.95) * (1.0 - mare), disc * (0.35 + 0.65 * night));
    }
    if (night > 0.0) sky += vec3(0.5, 0.55, 0.7) * pow(max(moon, 0.0), 200.0) * 0.15 * night;
    // Clouds on a layer high above the island, drifting with the wind.
    if (uClouds > 0.0 && dir.y > 0.02) {
        float t = (190.0 - uEye.y) / dir.y;
        vec2 p = (uEye.xz + dir.xz * t) * 0.0025 + vec2(uTime * 0.0016, uTime * 0.0006);
        float n = texture(uCloudTexture, p).r;
        float cover = smoothstep(0.5, 0.72, n) * (1.0 / (1.0 + t * 0.0015)) * uClouds;
        vec3 lit = mix(vec3(0.12, 0.13, 0.18), vec3(1.0, 0.98, 0.95), uSunlight) + uSunColor * 0.15 * uSunlight;
        sky = mix(sky, lit * (0.8 + 0.2 * n), cover);
    }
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
    if (!_shader.Build("sky", SKY_VS, SKY_FS, log)) return false;
    glGenVertexArrays(1, &_vao);
    const std::vector<std::uint8_t> texels = CloudTexels();
    glGenTextures(1, &_clouds);
    glBindTexture(GL_TEXTURE_2D, _clouds);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, CLOUD_SIZE, CLOUD_SIZE, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return true;
}

void SkyRenderer::Draw(const ViewCamera& camera, const SceneLight& light, RenderStats& stats) {
    if (!_vao) return;
    const Daylight& d = light.daylight;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    _shader.Use();
    _shader.Set("uInvViewProj", glm::inverse(camera.ViewProjection()));
    _shader.Set("uZenith", d.zenith);
    _shader.Set("uHorizon", d.horizon);
    _shader.Set("uSunDir", d.sunDirection);
    _shader.Set("uSunColor", d.sunColor);
    _shader.Set("uSunlight", d.sunlight);
    _shader.Set("uStarAngle", d.skyTurn);
    _shader.Set("uEye", camera.position);
    _shader.Set("uTime", light.time);
    _shader.Set("uClouds", light.clouds ? 1.0f : 0.0f);
    _shader.Set("uCloudTexture", 1);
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
