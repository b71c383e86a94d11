#include "game/objects/rotator.h"

#include "engine/runtime.h"
#include "engine/transform.h"

#include <glm/gtc/quaternion.hpp>

namespace qs::game {

void Rotator::FixedUpdate() {
    if (eulersPerSecond == glm::vec3(0.0f)) return;
    const glm::vec3 step = glm::radians(eulersPerSecond * static_cast<float>(runtime().clock().fixedDeltaTime()));
    transform().SetLocalRotation(transform().localRotation() * glm::quat(step));
}

}  // namespace qs::game
