#include "game/frontend/backdrop_camera.h"

#include "engine/runtime.h"
#include "engine/transform.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace qs::game {

void BackdropCamera::ShowCarousel(const glm::vec3& eye, const glm::vec3& target) {
    _fromEye = transform().position();
    _fromTarget = _carousel ? _target : centre;
    _eye = eye;
    _target = target;
    _carousel = true;
    _glide = 0;
}

void BackdropCamera::ShowDrift() {
    if (!_carousel) return;
    _fromEye = transform().position();
    _fromTarget = _target;
    _carousel = false;
    _glide = 0;
}

void BackdropCamera::Update() {
    const float dt = static_cast<float>(runtime().clock().deltaTime());
    if (drifting) driftTime += dt;
    if (_glide < 1) _glide = glideSeconds > 0 ? std::min(1.0f, _glide + dt / glideSeconds) : 1.0f;
    Place(_glide);
}

void BackdropCamera::Place(float blend) {
    const float angle = period > 0 ? glm::two_pi<float>() * driftTime / period : 0.0f;
    const glm::vec3 driftEye = centre + glm::vec3(std::cos(angle) * radius, height, std::sin(angle) * radius);
    const glm::vec3 goalEye = _carousel ? _eye : driftEye;
    const glm::vec3 goalTarget = _carousel ? _target : centre;
    // Eased, so the glide starts and ends gently.
    const float s = blend * blend * (3 - 2 * blend);
    const glm::vec3 eye = blend >= 1 ? goalEye : glm::mix(_fromEye, goalEye, s);
    const glm::vec3 target = blend >= 1 ? goalTarget : glm::mix(_fromTarget, goalTarget, s);
    transform().SetPosition(eye);
    if (glm::length(target - eye) > 1e-3f) transform().LookAt(target, {0, 1, 0});
}

}  // namespace qs::game
