// Spins its object at a constant rate, in its own axes, every physics step.
#pragma once

#include "engine/component.h"

#include <glm/vec3.hpp>

namespace qs::game {

class Rotator : public Component {
public:
    glm::vec3 eulersPerSecond{0, 0, 0};  // degrees per second about x, y and z

    void FixedUpdate() override;
};

}  // namespace qs::game
