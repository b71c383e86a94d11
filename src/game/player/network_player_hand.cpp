// The player's hand item: the owner picks it from the inventory and tells the server, the server
// tells the other clients, and every copy's hand (player_hand.h) shows the same model.
#include "engine/animation/animator.h"
#include "engine/runtime.h"
#include "game/player/network_player.h"
#include "net/network_server.h"
#include "voxel/content_catalogue.h"
#include "voxel/player_inventory.h"
#include "voxel/voxel_world.h"

namespace qs::game {
namespace {

// The category may be cast from an integer sent by a client, so it can lie outside the
// enumerators. The switch then matches nothing and the text after it is used.
const char* CategoryName(voxel::ItemCategory c) {
    switch (c) {
        case voxel::ItemCategory::Voxel: return "Voxel";
        case voxel::ItemCategory::Torch: return "Torch";
        case voxel::ItemCategory::Model: return "Model";
        case voxel::ItemCategory::General: return "General";
    }
    return "Unknown";
}

}  // namespace

void NetworkPlayer::SetHandItem(const voxel::ItemDefinition* item) {
    const HandItemParameters p = HandItemParameters::For(item, _config.melee);
    if (voxel::PlayerInventory* own = inventory()) {
        own->hitRange = p.hitRange;
        own->hitDamage = static_cast<float>(p.hitDamage);
        own->hitDelay = p.hitDelay;
    }
    if (Animator* animator = _body.animator(); animator && animator->HasParameter(Animator::StringToHash("Weapon")))
        animator->SetInteger("Weapon", static_cast<int>(p.animation));
    _hand.SetSpineAdjustment(p.spineAdjustment);
    _hand.Show(item);
    currentItemName = item ? item->name : std::string();
    currentItemCategory = item ? item->category : voxel::ItemCategory::General;
    // Putting the item away is news for the server and the others too (an empty name).
    SendCommand(&NetworkPlayer::CmdSetHandItem, static_cast<std::int32_t>(currentItemCategory.get()),
                item ? item->name : std::string());
    // The player sees what is in hand on the HUD's card.
    if (voxel::IVoxelUI* ui = isLocalPlayer() && world() ? world()->ui() : nullptr) {
        const voxel::PlayerInventory* own = inventory();
        if (item) ui->ShowSelectedItem({item, own ? own->GetItemQuantity(item) : 0});
        else ui->HideSelectedItem();
    }
}

void NetworkPlayer::UnSelectItem() {
    if (voxel::PlayerInventory* own = inventory()) own->UnSelectItem();
    SetHandItem(nullptr);
}

void NetworkPlayer::OnItemSelectedChanged(int, int) {
    voxel::PlayerInventory* own = inventory();
    SetHandItem(own ? own->GetSelectedItem().item : nullptr);
}

void NetworkPlayer::CmdSetHandItem(std::int32_t itemCategory, std::string itemObjName) {
    const auto category = static_cast<voxel::ItemCategory>(itemCategory);
    const voxel::ItemDefinition* item = nullptr;
    if (!itemObjName.empty()) {
        item = voxel::ContentCatalogue::Of(runtime()).Item(category, itemObjName);
        if (!item) {
            runtime().log().Error("NetworkPlayer CmdSetHandItem itemCategory: {} itemObjName: {}", CategoryName(category),
                                  itemObjName);
            _combat.SetServerHandItem(nullptr);
            if (!isLocalPlayer()) _hand.Show(nullptr);
            return;
        }
    }
    _combat.SetServerHandItem(item);
    currentItemName = item ? item->name : std::string();
    currentItemCategory = item ? item->category : voxel::ItemCategory::General;
    if (item) lastUsedItemName = item->name;
    SendRpc(&NetworkPlayer::RpcSetHandItem, static_cast<std::int32_t>(currentItemCategory.get()), currentItemName.get());
    // The server copy holds it now (a dedicated server needs the model for the muzzle), unless
    // it is the host's own player, whose owner shows its hand itself and may have moved on.
    if (!isLocalPlayer()) ShowCorrentHandItem(currentItemCategory.get(), currentItemName.get());
}

void NetworkPlayer::RpcSetHandItem(std::int32_t itemCategory, std::string itemObjName) {
    // An overlong name is dropped before any lookup, and the hand stays as it was.
    if (itemObjName.size() > MAX_NAME_LENGTH) return;
    ShowCorrentHandItem(static_cast<voxel::ItemCategory>(itemCategory), itemObjName);
}

void NetworkPlayer::ShowCorrentHandItem(voxel::ItemCategory itemCategory, const std::string& itemObjName) {
    if (itemObjName.empty()) {
        _hand.Show(nullptr);
        return;
    }
    const voxel::ItemDefinition* item = voxel::ContentCatalogue::Of(runtime()).Item(itemCategory, itemObjName);
    if (!item) {
        _hand.Hide();
        return;
    }
    _hand.Show(item);
    // A copy's own view; on the server these writes are the authoritative ones anyway.
    if (!isServer() || !net::NetworkServer::For(runtime()).active()) {
        currentItemName = item->name;
        currentItemCategory = item->category;
    }
}

}  // namespace qs::game
