// The world state's factories of dropped items. They live beside the items they make, so the
// world itself never needs to know the item classes.
#include "game/objects/network_item.h"
#include "game/world/world_state.h"

namespace qs::game {

GameObject* WorldState::DropItem(const voxel::ItemDefinition*, const glm::vec3&, const glm::quat&) { return nullptr; }
GameObject* WorldState::DropVoxel(const voxel::VoxelDefinition*, const glm::vec3&) { return nullptr; }

}  // namespace qs::game
