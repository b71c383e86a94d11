// The light of one frame as every lit shader sees it: the time of day's sun and sky, the fog
// (distance fog, or the short blue-green fog under water), the warm colour torches give, brief
// flashes of light (an explosion), and the clock that ripples water and sways plants. The client
// makes one per frame; terrain, models and effects all draw under it.
#pragma once

#include "client/gl/daylight.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>

namespace qs::client {

class GlProgram;

// Light levels of a cell, 0..15: from the sky and from light-giving blocks.
struct LightLevels {
    int sky = 15, block = 0;
};

struct LightFlash {
    glm::vec3 position{0.0f};
    glm::vec3 color{0.0f};  // already scaled by how bright it is now
    float radius = 1;       // metres it reaches
};

struct SceneLight {
    static constexpr int MAX_FLASHES = 4;

    Daylight daylight;
    glm::vec3 torchColor{1.0f, 0.78f, 0.5f};
    float fogStart = 70, fogEnd = 128;  // metres
    glm::vec3 fogColor{0.75f, 0.85f, 1.0f};
    bool underwater = false;
    float time = 0;  // seconds of game time, for moving water, plants and clouds
    float wind = 1;  // 0: plants stand still
    bool clouds = true;
    std::array<LightFlash, MAX_FLASHES> flashes{};
    int flashCount = 0;

    // Day light, fogged as far as `viewMetres` (none with `fog` off), or the water's colour and
    // short fog when the eye is under water.
    static SceneLight For(const Daylight& daylight, float viewMetres, bool fog, bool underwater);
    void AddFlash(const LightFlash& flash);
};

// The view, sun, sky, fog and flash uniforms every lit scene shader shares, so terrain and
// models fade into the same fog under the same light. The program must be in use.
void SetSceneLight(GlProgram& program, const glm::mat4& viewProj, const glm::vec3& eye, const SceneLight& light);

}  // namespace qs::client
