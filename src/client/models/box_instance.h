// One textured box to draw: where it is (a full transform of the unit cube), which part of its
// texture it shows, its colour and the light where it stands. Models and particles become lists
// of these, drawn instanced, one draw call per texture.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace qs::client {

struct BoxInstance {
    glm::mat4 model{1.0f};
    glm::vec4 uvRect{0, 0, 1, 1};  // x, y, width, height in 0..1
    glm::vec4 color{1.0f};
    glm::vec4 light{1, 0, 0, 0};  // sky and block light of where it stands (0..1); z 1: drawn unlit
};

}  // namespace qs::client
