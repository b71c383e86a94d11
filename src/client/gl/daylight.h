// Sun, sky and fog colours for a time of day: the sun rises at 6 and sets at 18, the sky fades
// from a deep night blue through an orange dawn and dusk to a bright day; at night the moon
// stands where the sun is not and the ambient light is dim and blue.
#pragma once

#include <glm/vec3.hpp>

namespace qs::client {

struct Daylight {
    glm::vec3 sunDirection{0, 1, 0};  // unit vector toward the sun
    glm::vec3 zenith{0.3f, 0.55f, 0.95f};
    glm::vec3 horizon{0.75f, 0.85f, 1.0f};  // also the fog colour
    glm::vec3 sunColor{1.0f};
    glm::vec3 skyLight{1.0f};  // colour of the ambient light
    float ambient = 0.45f;  // light on faces turned away from the sun
    float sunlight = 1;     // 0 at night .. 1 at noon
    float skyTurn = 0;      // radians the sky (and its stars) has turned since midnight

    static Daylight At(float hours);
};

}  // namespace qs::client
