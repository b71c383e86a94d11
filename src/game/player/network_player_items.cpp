// Items passing between the player and the world: throwing the selected item, dropping an
// inventory entry on the ground, and receiving a picked-up one. The owner's client keeps the
// inventory the player sees; the server copy's (server_inventory.h) is what every exchange with
// the world is taken from and added to.
#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/runtime.h"
#include "game/objects/item_drops.h"
#include "game/objects/network_item.h"
#include "game/player/network_player.h"
#include "game/player/save_and_loading_inventory.h"
#include "game/world/random_world.h"
#include "net/network_connection.h"
#include "net/network_server.h"
#include "voxel/content_catalogue.h"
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

// Degrees about the vertical of entry i of n dropped at death: evenly round, in whole degrees
// as the server reads them (7 entries: 0, 51, 102, ...).
std::int32_t DropRotation(std::size_t i, std::size_t n) { return static_cast<std::int32_t>((360 / n) * i); }

}  // namespace

void NetworkPlayer::ThrowCurrentItem() {
    voxel::PlayerInventory* own = inventory();
    if (!own) return;
    const voxel::ItemDefinition* item = own->GetSelectedItem().item;
    if (!item || !own->ConsumeItem()) return;
    if (own->GetItemQuantity(item) <= 0 && currentItem()) SetHandItem(nullptr);
    const glm::vec3 position = transform().position() + glm::vec3(0, THROW_RAISE, 0);
    const Transform* cam = _body.camera();
    const glm::vec3 direction = cam ? cam->forward() : transform().forward();
    SendCommand(&NetworkPlayer::CmdItemThrow, position, direction, static_cast<std::int32_t>(item->category), WireName(*item));
}

void NetworkPlayer::DropInventory() {
    voxel::PlayerInventory* own = inventory();
    if (!own) return;
    UnSelectItem();
    const std::vector<voxel::InventoryEntry> entries = own->items();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const voxel::InventoryEntry& e = entries[i];
        if (!e.item || !(e.quantity > 0)) continue;
        SendCommand(&NetworkPlayer::CmdDropItem, static_cast<std::int32_t>(e.item->category), WireName(*e.item),
                    std::min(e.quantity, MAX_QUANTITY), DropRotation(i, entries.size()));
    }
    own->Clear();
}

bool NetworkPlayer::KeepsInventory() const { return isServer() && isLocalPlayer(); }

void NetworkPlayer::LoadInventory(voxel::PlayerInventory& own) {
    Runtime& r = runtime();
    if (KeepsInventory() && !RandomWorld::IsNewGame(r)) {
        SaveAndLoadingInventory::Loading(r, own, _config.quickItems, _config.initialItems);
        // The server copy is this same object: it carries what was loaded.
        _serverInventory.TakeOver(own.items());
        return;
    }
    // A new world, or someone else's server: what the server copy starts with too.
    SaveAndLoadingInventory::LoadInitial(voxel::ContentCatalogue::Of(r), own, _config.quickItems, _config.initialItems);
}

bool NetworkPlayer::SaveInventory() {
    voxel::PlayerInventory* own = inventory();
    if (!own || !KeepsInventory()) return false;
    SaveAndLoadingInventory::Save(runtime(), own->items());
    return true;
}

void NetworkPlayer::CmdItemThrow(glm::vec3 position, glm::vec3 direction, std::int32_t itemCategory, std::string itemName) {
    Runtime& r = runtime();
    const float length = glm::length(direction);
    direction = length > 1e-4f ? direction / length : transform().forward();
    const voxel::ItemDefinition* item = Resolve(r, itemCategory, itemName);
    if (!item || !_serverInventory.Take(item, 1)) return;
    GameObject* thrown = ItemDrops::Of(r).DropItem(item, position, glm::quat(1, 0, 0, 0));
    if (!thrown) return;
    if (auto* dropped = thrown->GetComponent<NetworkItem>()) dropped->initialVelocity = direction * THROW_SPEED;
    net::NetworkServer::For(r).Spawn(*thrown);
}

void NetworkPlayer::CmdDropItem(std::int32_t itemCategory, std::string itemName, float quantity, std::int32_t rotation) {
    Runtime& r = runtime();
    const voxel::ItemDefinition* item = Resolve(r, itemCategory, itemName);
    if (!item) return;
    // No more than the server copy carries leaves it.
    quantity = std::min(quantity, _serverInventory.Quantity(item));
    if (!_serverInventory.Take(item, quantity)) return;
    // The items of a dead player lie on a circle about the body, evenly spaced.
    const glm::quat turn = glm::angleAxis(glm::radians(static_cast<float>(rotation % 360)), glm::vec3(0, 1, 0));
    const glm::vec3 position = transform().position() + turn * glm::vec3(0, 0, DROP_DISTANCE);
    GameObject* dropped = ItemDrops::Of(r).DropItem(item, position, transform().rotation());
    if (!dropped) return;
    if (auto* networkItem = dropped->GetComponent<NetworkItem>()) networkItem->quantity = quantity;
    net::NetworkServer::For(r).Spawn(*dropped);
}

void NetworkPlayer::AddItem(int amount, voxel::ItemCategory category, const std::string& name) {
    if (const voxel::ItemDefinition* item = Resolve(runtime(), static_cast<std::int32_t>(category), name))
        _serverInventory.Add(item, static_cast<float>(amount));
    // Only the picker's own client keeps its inventory.
    if (net::NetworkConnection* owner = connectionToClient())
        SendTarget(*owner, &NetworkPlayer::TargetAddItem, static_cast<std::int32_t>(amount), static_cast<std::int32_t>(category),
                   name);
}

void NetworkPlayer::TargetAddItem(std::int32_t amount, std::int32_t itemCategory, std::string itemName) {
    voxel::PlayerInventory* own = inventory();
    if (!isLocalPlayer() || !own) return;
    Runtime& r = runtime();
    const voxel::ItemDefinition* item = Resolve(r, itemCategory, itemName);
    if (!item) {
        r.log().Warning("Picked-up item {} ({}) is not in the content; nothing added", itemName, itemCategory);
        return;
    }
    voxel::VoxelWorld* w = world();
    if (AudioSource* audio = _body.audio()) {
        const std::string& sound = !item->pickupSound.empty() ? item->pickupSound
                                   : w                        ? w->settings.defaultPickupSound
                                                              : item->pickupSound;
        if (!sound.empty()) audio->PlayOneShot(MakeClip(sound));
    }
    own->AddInventoryItem(item, static_cast<float>(amount));
    if (!w) return;
    const bool block = item->category == voxel::ItemCategory::Voxel;
    const std::string text = block && !item->title.empty() ? item->title : item->name;
    if (voxel::IVoxelUI* ui = w->ui()) {
        ui->AddGetItemsMessage(static_cast<float>(amount), text, PICKUP_MESSAGE_TIME, true, false);
        ui->RefreshInventoryContents();
    } else {
        w->ShowMessage(fmt::format("{}: {}x {}", Localised(r, "get"), static_cast<float>(amount), Localised(r, text)),
                       PICKUP_MESSAGE_TIME, true, false);
    }
}

void NetworkPlayer::TargetInventory(std::vector<std::uint8_t> record) {
    voxel::PlayerInventory* own = inventory();
    if (!own) return;
    if (!ServerInventory::Follow(record, voxel::ContentCatalogue::Of(runtime()), *own))
        runtime().log().Warning("The server's record of {}'s inventory is malformed; kept the own one", playerName.get());
    // The hand follows when what it held is gone.
    if (currentItem() && own->GetItemQuantity(currentItem()) <= 0) UnSelectItem();
}

}  // namespace qs::game
