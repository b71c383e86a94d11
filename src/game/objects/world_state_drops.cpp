// The world state's factories of dropped items. They live beside the items they make, so the
// world itself never needs to know the item classes.
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "game/objects/network_item.h"
#include "game/world/world_state.h"
#include "voxel/content_catalogue.h"

namespace qs::game {

GameObject* WorldState::DropItem(const voxel::ItemDefinition* item, const glm::vec3& position, const glm::quat& rotation) {
    if (!item) return nullptr;
    Runtime& r = runtime();
    const voxel::ContentCatalogue& content = voxel::ContentCatalogue::Of(r);
    // A block that breaks into something else (grass into dirt) drops that instead; once only,
    // so content where two blocks name each other cannot loop.
    if (item->category == voxel::ItemCategory::Voxel && item->voxelType && !item->voxelType->dropItem.empty())
        if (const voxel::ItemDefinition* drop = content.Item(item->voxelType->dropItem)) item = drop;
    const bool block = item->category == voxel::ItemCategory::Voxel;
    const std::string& templateName = block ? VoxelPrefab : item->worldTemplate;
    if (templateName.empty()) return nullptr;
    GameObject* o = r.templates().Instantiate(templateName, gameObject().scene(), position, rotation);
    if (!o) return nullptr;
    if (auto* dropped = o->GetComponent<NetworkItem>()) {
        dropped->itemDefinition = item;
        // Clients look the block up by its voxel type, whose name a block item may not share.
        if (block) dropped->voxelTypeName = item->voxelType ? item->voxelType->name : item->name;
    }
    return o;
}

GameObject* WorldState::DropVoxel(const voxel::VoxelDefinition* voxelDefinition, const glm::vec3& position) {
    if (!voxelDefinition) return nullptr;
    Runtime& r = runtime();
    if (!voxelDefinition->dropItem.empty()) {
        const voxel::ItemDefinition* drop = voxel::ContentCatalogue::Of(r).Item(voxelDefinition->dropItem);
        if (!drop) r.log().Warning("Voxel {} drops an unknown item {}", voxelDefinition->name, voxelDefinition->dropItem);
        return DropItem(drop, position, glm::quat(1, 0, 0, 0));
    }
    if (VoxelPrefab.empty()) return nullptr;
    GameObject* o = r.templates().Instantiate(VoxelPrefab, gameObject().scene(), position);
    if (!o) return nullptr;
    if (auto* dropped = o->GetComponent<NetworkItem>()) dropped->voxelTypeName = voxelDefinition->name;
    return o;
}

}  // namespace qs::game
