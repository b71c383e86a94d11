#include "client/viewer/viewer_controls.h"

#include "engine/game_object.h"
#include "engine/input/input_state.h"
#include "engine/runtime.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/voxel_world.h"

namespace qs::client {

void ViewerControls::Update() {
    auto* body = GetComponent<voxel::FirstPersonController>();
    auto* world = voxel::VoxelWorld::Instance(runtime());
    if (!body || !world) return;
    if (!body->enabled()) {
        voxel::Chunk* below = world->GetChunkAt(glm::dvec3(transform().position()) - glm::dvec3(0, 1, 0));
        if (below && below->generated) body->SetEnabled(true);
        return;
    }
    auto& input = runtime().Static<InputState>();
    if (input.GetKeyDown(Key::Escape)) body->SetCursorLocked(false);
    else if (input.GetMouseButtonDown(MouseButton::Left) && !body->cursorLocked()) body->SetCursorLocked(true);
}

}  // namespace qs::client
