// The eye the scene is drawn from, in the engine's convention: +z forward, +x right, +y up.
#pragma once

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

namespace qs::client {

struct ViewCamera {
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    float fieldOfView = 70;   // degrees, vertical
    float nearClip = 0.1f;    // metres
    float farClip = 400;      // metres
    float aspect = 16.0f / 9.0f;

    glm::vec3 forward() const { return rotation * glm::vec3(0, 0, 1); }
    glm::vec3 up() const { return rotation * glm::vec3(0, 1, 0); }
    // Left-handed, as the engine's transforms are: the screen's right is the camera's +x.
    glm::mat4 View() const { return glm::lookAtLH(position, position + forward(), up()); }
    glm::mat4 Projection() const { return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClip, farClip); }
    glm::mat4 ViewProjection() const { return Projection() * View(); }
};

}  // namespace qs::client
