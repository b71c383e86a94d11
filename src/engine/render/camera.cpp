/*
 * Picks the main camera from the live scenes and turns viewport points into world rays.
 */
#include "engine/render/camera.h"

#include "engine/game_object.h"
#include "engine/runtime.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qs {

Camera* Camera::Main(Runtime& runtime) {
    Camera* best = nullptr;
    // The strict comparison keeps the first camera found when depths are equal.
    for (Camera* c : runtime.scenes().FindObjectsOfType<Camera>())
        if (c->isActiveAndEnabled() && c->gameObject().tag() == "MainCamera" && (!best || c->depth < best->depth))
            best = c;
    return best;
}

Ray Camera::ViewportPointToRay(const glm::vec2& viewport) const {
    float h = std::tan(glm::radians(fieldOfView) * 0.5f);
    // At 60 degrees h is about 0.577, so the top right corner at 16:9 gives (1.03, 0.58, 1).
    glm::vec3 local((viewport.x * 2 - 1) * h * aspect, (viewport.y * 2 - 1) * h, 1.0f);
    const Transform& t = transform();
    glm::vec3 dir = glm::normalize(t.rotation() * local);
    return {t.position(), dir};
}

}  // namespace qs
