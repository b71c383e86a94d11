// Which of the sky's costly parts a frame draws: a part left out must be one the frame cannot show.
#include "client/terrain/sky_renderer.h"

#include <glm/gtx/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace qs::client {
namespace {

ViewCamera Looking(const glm::vec3& forward) {
    ViewCamera c;
    c.rotation = glm::rotation(glm::vec3(0, 0, 1), glm::normalize(forward));
    return c;
}

SceneLight At(float hours, bool clouds = true) {
    SceneLight light;
    light.daylight = Daylight::At(hours);
    light.clouds = clouds;
    return light;
}

TEST(SkyFeatures, StarsAtNightCloudsWhenOnTheMoonOnlyWhereTheViewCanHoldIt) {
    const glm::vec3 moonAtNoon = -Daylight::At(12).sunDirection, moonAtMidnight = -Daylight::At(0).sunDirection;
    struct Case {
        const char* what;
        ViewCamera camera;
        SceneLight light;
        int features;
    };
    const Case cases[] = {
        {"noon, level view, the moon far below", Looking({0, 0, 1}), At(12), SkyRenderer::CLOUDS},
        {"noon, clouds off", Looking({0, 0, 1}), At(12, false), 0},
        {"noon, looking at the moon under the island", Looking(moonAtNoon), At(12), SkyRenderer::CLOUDS | SkyRenderer::MOON},
        {"midnight, looking up at the moon", Looking(moonAtMidnight), At(0), SkyRenderer::NIGHT | SkyRenderer::MOON | SkyRenderer::CLOUDS},
        {"midnight, the moon behind", Looking(-moonAtMidnight), At(0), SkyRenderer::NIGHT | SkyRenderer::CLOUDS},
        {"dusk: the stars come out", Looking({0, 0, 1}), At(18), SkyRenderer::NIGHT | SkyRenderer::CLOUDS},
    };
    for (const Case& c : cases) EXPECT_EQ(SkyRenderer::Features(c.camera, c.light), c.features) << c.what;
}

// The frustum's corners reach further from the view's centre than its edges: a moon whose disc
// reaches into a corner shows, one wholly beyond it does not.
TEST(SkyFeatures, TheMoonPastACornerOfTheViewIsDrawnWhileItsDiscReachesIn) {
    const SceneLight light = At(0, false);
    const glm::vec3 moon = -light.daylight.sunDirection;
    ViewCamera camera;
    const float h = std::tan(glm::radians(camera.fieldOfView) * 0.5f);
    const glm::vec2 diagonal = glm::normalize(glm::vec2(camera.aspect * h, h));
    const float corner = std::atan(h * std::sqrt(1 + camera.aspect * camera.aspect));
    struct Case {
        float degreesPast;  // of the moon's centre beyond the corner; its disc is 3.6 degrees wide
        int features;
    };
    for (const Case c : {Case{0, SkyRenderer::NIGHT | SkyRenderer::MOON}, Case{3, SkyRenderer::NIGHT | SkyRenderer::MOON},
                         Case{8, SkyRenderer::NIGHT}}) {
        const float a = corner + glm::radians(c.degreesPast);
        const glm::vec3 inCamera(diagonal.x * std::sin(a), diagonal.y * std::sin(a), std::cos(a));
        camera.rotation = glm::rotation(inCamera, moon);  // turns the camera so that ray meets the moon
        EXPECT_EQ(SkyRenderer::Features(camera, light), c.features) << c.degreesPast << " degrees past the corner";
    }
}

}  // namespace
}  // namespace qs::client
