// Items passing between the player's inventory and the world: throwing the selected item, dropping
// an inventory entry on the ground, and receiving a picked-up one. The inventory lives on the
// owning client only, so every exchange with the world is a command or a call.
#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/runtime.h"
#include "game/objects/network_item.h"
#include "game/player/network_player.h"
#include "game/world/world_state.h"
#include "net/network_connection.h"
#include "net/network_server.h"
#include "voxel/player_inventory.h"
#include "voxel/voxel_world.h"

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace qs::game {
namespace {

// On the wire a block item goes by its voxel type's name, any other item by its own.
std::string WireName(const voxel::ItemDefinition& item) {
    return item.category == voxel::ItemCategory::Voxel && item.voxelType ? item.voxelType->name : item.name;
}

const voxel::ItemDefinition* Resolve(Runtime& r, std::int32_t category, const std::string& name) {
    return voxel::ContentCatalogue::Of(r).Item(static_cast<voxel::ItemCategory>(category), name);
}

// A localised text where the table has one, else the text itself (item titles are content).
std::string Localised(Runtime& r, const std::string& text) {
    Localization& table = Localization::Of(r);
    return table.HasKey(text) ? table.Get(text) : text;
}

}  // namespace

void NetworkPlayer::ThrowCurrentItem() {
    voxel::PlayerInventory* inventory = _inventoryHolder ? VPPlayer : nullptr;
    if (!inventory) return;
    const voxel::ItemDefinition* item = inventory->GetSelectedItem().item;
    if (!item || !inventory->ConsumeItem()) return;
    if (inventory->GetItemQuantity(item) <= 0 && currentItem) SetHandItem(nullptr);
    const glm::vec3 position = transform().position() + glm::vec3(0, THROW_RAISE, 0);
    const glm::vec3 direction = cam ? cam->forward() : transform().forward();
    SendCommand(&NetworkPlayer::CmdItemThrow, position, direction, static_cast<std::int32_t>(item->category),
                WireName(*item));
}

void NetworkPlayer::CmdItemThrow(glm::vec3 position, glm::vec3 direction, std::int32_t itemCategory,
                                 std::string itemName) {
    Runtime& r = runtime();
    // The throw starts at the thrower, whatever the client says; a direction is only a direction.
    if (glm::distance(position, transform().position() + glm::vec3(0, THROW_RAISE, 0)) > THROW_REACH) {
        r.log().Warning("CmdItemThrow from {} dropped: the throw starts {:.1f} m away from the player", playerName.get(),
                        glm::distance(position, transform().position()));
        return;
    }
    const float length = glm::length(direction);
    direction = length > 1e-4f ? direction / length : transform().forward();
    const voxel::ItemDefinition* item = Resolve(r, itemCategory, itemName);
    if (!item || (item->category != voxel::ItemCategory::Voxel && item->worldTemplate.empty())) return;
    WorldState* world = WorldState::Instance(r);
    GameObject* thrown = world ? world->DropItem(item, position, glm::quat(1, 0, 0, 0)) : nullptr;
    if (!thrown) return;
    if (auto* dropped = thrown->GetComponent<NetworkItem>()) dropped->initialVelocity = direction * THROW_SPEED;
    net::NetworkServer::For(r).Spawn(*thrown);
}

void NetworkPlayer::CmdDropItem(std::int32_t itemCategory, std::string itemName, float quantity, std::int32_t rotation) {
    Runtime& r = runtime();
    const voxel::ItemDefinition* item = Resolve(r, itemCategory, itemName);
    if (!item) return;
    // The items of a dead player lie on a circle about the body, evenly spaced.
    const glm::quat turn = glm::angleAxis(glm::radians(static_cast<float>(rotation % 360)), glm::vec3(0, 1, 0));
    const glm::vec3 position = transform().position() + turn * glm::vec3(0, 0, DROP_DISTANCE);
    WorldState* world = WorldState::Instance(r);
    GameObject* dropped = world ? world->DropItem(item, position, transform().rotation()) : nullptr;
    if (!dropped) return;
    if (auto* networkItem = dropped->GetComponent<NetworkItem>()) networkItem->quantity = quantity;
    net::NetworkServer::For(r).Spawn(*dropped);
}

void NetworkPlayer::AddItem(int amount, voxel::ItemCategory category, const std::string& name) {
    // Only the picker's own client keeps its inventory.
    if (net::NetworkConnection* owner = connectionToClient())
        SendTarget(*owner, &NetworkPlayer::TargetAddItem, static_cast<std::int32_t>(amount), static_cast<std::int32_t>(category),
                   name);
}

void NetworkPlayer::TargetAddItem(std::int32_t amount, std::int32_t itemCategory, std::string itemName) {
    voxel::PlayerInventory* inventory = _inventoryHolder ? VPPlayer : nullptr;
    if (!isLocalPlayer() || !inventory) return;
    Runtime& r = runtime();
    const voxel::ItemDefinition* item = Resolve(r, itemCategory, itemName);
    if (!item) {
        r.log().Warning("Picked-up item {} ({}) is not in the content; nothing added", itemName, itemCategory);
        return;
    }
    voxel::VoxelWorld* world = env ? env : voxel::VoxelWorld::Instance(r);
    if (thisAudioSource) {
        const std::string& sound = !item->pickupSound.empty() ? item->pickupSound
                                   : world                    ? world->settings.defaultPickupSound
                                                              : item->pickupSound;
        if (!sound.empty()) thisAudioSource->PlayOneShot(MakeClip(sound));
    }
    inventory->AddInventoryItem(item, static_cast<float>(amount));
    if (world) {
        const bool block = item->category == voxel::ItemCategory::Voxel;
        const std::string text = block && !item->title.empty() ? item->title : item->name;
        world->ShowMessage(fmt::format("{}: {}x {}", Localised(r, "get"), static_cast<float>(amount), Localised(r, text)),
                           PICKUP_MESSAGE_TIME, true, false);
    }
}

}  // namespace qs::game
