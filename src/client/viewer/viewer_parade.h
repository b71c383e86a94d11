// The world viewer's line-up: every character and creature model of the content stands on the
// shore near the start, the animals walk in circles (so their walk cycles show), a pirate holds a
// musket that fires a muzzle flash every few seconds. Content work checks models here.
#pragma once

#include "engine/component.h"

#include <glm/vec3.hpp>

namespace qs::client {

class ViewerParade : public Component {
public:
    glm::vec3 centre{0.0f};  // of the circle walked
    float radius = 0;        // metres; 0 stands still
    float speed = 1.5f;      // metres per second
    float angle = 0;         // radians along the circle
    float fireInterval = 0;  // seconds between muzzle flashes; 0: never
    void Update() override;

private:
    float _sinceFire = 0;
};

}  // namespace qs::client
