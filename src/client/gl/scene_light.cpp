#include "client/gl/scene_light.h"

#include "client/gl/gl_program.h"

#include <glm/common.hpp>

#include <string>

namespace qs::client {

namespace {
constexpr glm::vec3 UNDERWATER_FOG{0.05f, 0.28f, 0.32f};
constexpr float UNDERWATER_FOG_START = 1.0f, UNDERWATER_FOG_END = 18.0f;  // metres
constexpr float NO_FOG = 1e6f;
}  // namespace

SceneLight SceneLight::For(const Daylight& daylight, float viewMetres, bool fog, bool underwater) {
    SceneLight s;
    s.daylight = daylight;
    s.underwater = underwater;
    if (underwater) {
        // Light under water dims with the day as everything else does.
        s.fogColor = UNDERWATER_FOG * (0.25f + 0.75f * daylight.sunlight);
        s.fogStart = UNDERWATER_FOG_START;
        s.fogEnd = UNDERWATER_FOG_END;
    } else {
        s.fogColor = daylight.horizon;
        s.fogEnd = fog ? viewMetres : NO_FOG;
        s.fogStart = fog ? viewMetres * 0.55f : NO_FOG;
    }
    return s;
}

void SceneLight::AddFlash(const LightFlash& flash) {
    if (flashCount < MAX_FLASHES) flashes[flashCount++] = flash;
}

void SetSceneLight(GlProgram& program, const glm::mat4& viewProj, const glm::vec3& eye, const SceneLight& light) {
    const Daylight& d = light.daylight;
    program.Set("uViewProj", viewProj);
    program.Set("uEye", eye);
    program.Set("uSunDir", d.sunDirection);
    program.Set("uSunColor", d.sunColor);
    program.Set("uSunlight", d.sunlight);
    program.Set("uAmbient", d.ambient);
    program.Set("uSkyLight", d.skyLight);
    program.Set("uZenith", d.zenith);
    program.Set("uHorizon", d.horizon);
    program.Set("uTorchColor", light.torchColor);
    program.Set("uFogStart", light.fogStart);
    program.Set("uFogEnd", light.fogEnd);
    program.Set("uFogColor", light.fogColor);
    program.Set("uTime", light.time);
    program.Set("uWind", light.wind);
    program.Set("uFlashCount", light.flashCount);
    static const char* const POSITIONS[SceneLight::MAX_FLASHES] = {"uFlashPos[0]", "uFlashPos[1]", "uFlashPos[2]", "uFlashPos[3]"};
    static const char* const COLORS[SceneLight::MAX_FLASHES] = {"uFlashColor[0]", "uFlashColor[1]", "uFlashColor[2]", "uFlashColor[3]"};
    for (int i = 0; i < light.flashCount; ++i) {
        const LightFlash& f = light.flashes[i];
        program.Set(POSITIONS[i], glm::vec4(f.position, f.radius));
        program.Set(COLORS[i], f.color);
    }
}

}  // namespace qs::client
