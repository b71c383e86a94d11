/*
 * Moves its object round a circle and fires a burst of flash, smoke and sound at a set interval.
 * The two halves of Update are independent, each switched off by a zero radius or interval.
 */
#include "client/viewer/viewer_parade.h"

#include "engine/game_object.h"
#include "engine/render/render_effects.h"
#include "engine/runtime.h"
#include "voxel/voxel_world.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace qs::client {

void ViewerParade::Update() {
    const float dt = static_cast<float>(runtime().clock().deltaTime());
    if (radius > 0) {
        // Speed over radius is the turn rate: 1.5 m/s on a 1.6 m circle gives about 0.94 radians
        // per second, a lap in 6.7 s.
        angle += speed / radius * dt;
        glm::vec3 p = centre + glm::vec3(std::cos(angle), 0, std::sin(angle)) * radius;
        if (auto* world = voxel::VoxelWorld::Instance(runtime()))
            p.y = static_cast<float>(world->GetTerrainHeight(glm::dvec3(p), true));
        transform().SetPosition(p);
        // Face along the circle (+z forward).
        const glm::vec3 heading(-std::sin(angle), 0, std::cos(angle));
        transform().SetRotation(glm::angleAxis(std::atan2(heading.x, heading.z), glm::vec3(0, 1, 0)));
    }
    // The timer restarts from zero, so a long frame fires once and its excess time is dropped.
    if (fireInterval > 0 && (_sinceFire += dt) >= fireInterval) {
        _sinceFire = 0;
        Transform* tip = transform().FindDeep("MusketTip");
        ParticleBurst flash;
        flash.position = tip ? tip->position() : transform().position();
        flash.style = 1;
        flash.count = 14;
        flash.strength = 3;
        flash.colors.keys = {{0, {1, 0.95f, 0.6f, 1}}, {1, {1, 0.4f, 0.1f, 1}}};
        RenderEffects::Of(runtime()).EmitBurst(flash);
        // Copied from the flash to keep its position; the fields set below replace the rest.
        ParticleBurst smoke = flash;
        smoke.style = 0;
        smoke.count = 10;
        smoke.strength = 1.2f;
        smoke.colors.keys = {{0, {0.8f, 0.8f, 0.8f, 0.9f}}, {1, {0.5f, 0.5f, 0.5f, 0}}};
        RenderEffects::Of(runtime()).EmitBurst(smoke);
        RenderEffects::Of(runtime()).PlaySoundAt(MakeClip("musket_shot"), flash.position, 0.8f);
    }
}

}  // namespace qs::client
