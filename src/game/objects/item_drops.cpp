#include "game/objects/item_drops.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "game/objects/network_item.h"
#include "voxel/content_catalogue.h"

namespace qs::game {

ItemDrops& ItemDrops::Of(Runtime& runtime) {
    ItemDrops& drops = runtime.Static<ItemDrops>();
    drops._runtime = &runtime;
    return drops;
}

GameObject* ItemDrops::DropItem(const voxel::ItemDefinition* item, const glm::vec3& position,
                                const glm::quat& rotation) const {
    if (!item) return nullptr;
    Runtime& r = *_runtime;
    const voxel::ContentCatalogue& content = voxel::ContentCatalogue::Of(r);
    // A block that breaks into something else (grass into dirt) drops that instead; once only,
    // so content where two blocks name each other cannot loop.
    if (item->category == voxel::ItemCategory::Voxel && item->voxelType && !item->voxelType->dropItem.empty())
        if (const voxel::ItemDefinition* drop = content.Item(item->voxelType->dropItem)) item = drop;
    const bool block = item->category == voxel::ItemCategory::Voxel;
    const std::string& templateName = block ? voxelPrefab : item->worldTemplate;
    if (templateName.empty()) return nullptr;
    GameObject* o = r.templates().Instantiate(templateName, r.scenes().Active(), position, rotation);
    if (!o) return nullptr;
    if (auto* dropped = o->GetComponent<NetworkItem>()) {
        dropped->itemDefinition = item;
        // Clients look the block up by its voxel type, whose name a block item may not share.
        if (block) dropped->voxelTypeName = item->voxelType ? item->voxelType->name : item->name;
    }
    return o;
}

GameObject* ItemDrops::DropVoxel(const voxel::VoxelDefinition* voxelDefinition, const glm::vec3& position) const {
    if (!voxelDefinition) return nullptr;
    Runtime& r = *_runtime;
    if (!voxelDefinition->dropItem.empty()) {
        const voxel::ItemDefinition* drop = voxel::ContentCatalogue::Of(r).Item(voxelDefinition->dropItem);
        if (!drop) r.log().Warning("Voxel {} drops an unknown item {}", voxelDefinition->name, voxelDefinition->dropItem);
        return DropItem(drop, position, glm::quat(1, 0, 0, 0));
    }
    if (voxelPrefab.empty()) return nullptr;
    GameObject* o = r.templates().Instantiate(voxelPrefab, r.scenes().Active(), position);
    if (!o) return nullptr;
    if (auto* dropped = o->GetComponent<NetworkItem>()) dropped->voxelTypeName = voxelDefinition->name;
    return o;
}

}  // namespace qs::game
