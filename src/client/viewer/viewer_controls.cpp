/*
 * Each frame, switches the first-person controller on the same object back on once the chunk one
 * unit below its position exists and is generated; an enabled controller is left alone.
 */
#include "client/viewer/viewer_controls.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/voxel_world.h"

namespace qs::client {

void ViewerControls::Update() {
    auto* body = GetComponent<voxel::FirstPersonController>();
    auto* world = voxel::VoxelWorld::Instance(runtime());
    if (!body || !world) return;
    if (body->enabled()) return;
    voxel::Chunk* below = world->GetChunkAt(glm::dvec3(transform().position()) - glm::dvec3(0, 1, 0));
    if (below && below->generated) body->SetEnabled(true);
}

}  // namespace qs::client
