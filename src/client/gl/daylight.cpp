#include "client/gl/daylight.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>

namespace qs::client {

Daylight Daylight::At(float hours) {
    Daylight d;
    hours = std::fmod(std::isfinite(hours) ? hours : 12.0f, 24.0f);
    if (hours < 0) hours += 24.0f;
    // The sun turns once a day on a circle tilted toward the south.
    const float angle = glm::radians((hours - 6.0f) / 24.0f * 360.0f);
    d.sunDirection = glm::normalize(glm::vec3(std::cos(angle), std::sin(angle), -0.35f));
    const float height = d.sunDirection.y;
    d.sunlight = glm::smoothstep(-0.08f, 0.25f, height);
    const float dusk = glm::clamp(1.0f - std::abs(height) / 0.3f, 0.0f, 1.0f);  // 1 while the sun is at the horizon

    const glm::vec3 dayZenith(0.28f, 0.52f, 0.92f), dayHorizon(0.72f, 0.84f, 0.98f);
    const glm::vec3 nightZenith(0.015f, 0.02f, 0.06f), nightHorizon(0.06f, 0.08f, 0.15f);
    d.zenith = glm::mix(nightZenith, dayZenith, d.sunlight);
    d.horizon = glm::mix(glm::mix(nightHorizon, dayHorizon, d.sunlight), glm::vec3(0.95f, 0.55f, 0.3f), dusk * 0.6f);
    d.sunColor = glm::mix(glm::vec3(1.0f, 0.98f, 0.92f), glm::vec3(1.0f, 0.6f, 0.35f), dusk);
    // Night is dark but never blind: moonlight is dim and blue.
    d.ambient = glm::mix(0.2f, 0.5f, d.sunlight);
    d.skyLight = glm::mix(glm::vec3(0.55f, 0.68f, 1.0f), glm::vec3(1.0f), d.sunlight);
    d.skyTurn = glm::radians(hours / 24.0f * 360.0f);
    return d;
}

}  // namespace qs::client
