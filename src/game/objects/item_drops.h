// The server's maker of dropped items: a broken block, a thrown or dropped inventory item, loot.
// It lives beside the items it makes, so neither the world state nor the player needs to know
// how a dropped item is put together; one per runtime.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <string>

namespace qs {
class GameObject;
class Runtime;
}  // namespace qs
namespace qs::voxel {
struct ItemDefinition;
struct VoxelDefinition;
}  // namespace qs::voxel

namespace qs::game {

class ItemDrops {
public:
    static ItemDrops& Of(Runtime& runtime);

    std::string voxelPrefab;  // template of a dropped block (the game content sets it)

    // Made in the active scene, not spawned: the caller sets quantity or velocity and spawns.
    // Nothing when there is no item, or a non-block item has no world template.
    GameObject* DropItem(const voxel::ItemDefinition* item, const glm::vec3& position, const glm::quat& rotation) const;
    GameObject* DropVoxel(const voxel::VoxelDefinition* voxelDefinition, const glm::vec3& position) const;

private:
    Runtime* _runtime = nullptr;
};

}  // namespace qs::game
