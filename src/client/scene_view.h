// What one frame shows of the scene, worked out before it is drawn: the eye (the main camera,
// moved out of its own dead body to look down at it, shaken near an explosion), the light (the
// time of day, the fog or the water the eye is in, explosion flashes), the eye's own body (left
// out of its own view; its arm and held item drawn in front of the eye instead), the outline of
// the block under the crosshair while it is within reach, and name tags over other players.
#pragma once

#include "client/gl/scene_light.h"
#include "client/gl/view_camera.h"
#include "client/models/box_instance.h"
#include "client/ui/ui_renderer.h"

#include <glm/vec3.hpp>

#include <vector>

namespace qs {
class Renderer;
class Runtime;
class Transform;
}

namespace qs::client {

class ParticleRenderer;
class SceneWorld;
struct GraphicsSettings;

struct FrameView {
    ViewCamera camera;
    SceneLight light;
    bool sky = true;                     // the sky is drawn; else the screen is cleared to `clearColor`
    glm::vec3 clearColor{0.45f, 0.65f, 0.9f};
    const Transform* ownBody = nullptr;  // the eye's own body, left out of its view while it lives
    const Renderer* viewModel = nullptr;  // the body whose arm is drawn in front of the eye
    std::vector<BoxInstance> outline;    // edges of the block aimed at, when within reach
    ScreenOverlay overlay;               // the tint under water, name tags
};

class SceneView {
public:
    static constexpr float NAME_TAG_DISTANCE = 32;  // metres within which other players' names show
    static constexpr float NAME_TAG_HEIGHT = 2.15f;  // metres above a player's feet
    static constexpr float DEATH_VIEW_TIME = 1.2f;  // seconds the eye takes to leave a dead body

    // `world` and `particles` may be null (nothing to stand in, no effects).
    FrameView Compose(Runtime& runtime, int width, int height, float dt, const Daylight& daylight,
                      const GraphicsSettings& settings, const SceneWorld* world, const ParticleRenderer* particles);

    // The twelve edges of the cell centred at `centre`, a little larger than the cell.
    static std::vector<BoxInstance> OutlineOf(const glm::vec3& centre);
    // Where a dead body's eye looks from: behind and above the body, pulled in before any wall.
    static glm::vec3 DeathEye(const glm::vec3& body, const glm::vec3& facing, const SceneWorld* world);

private:
    float _leaving = 0;  // 0: the eye in its body .. 1: outside it, looking at it
};

}  // namespace qs::client
