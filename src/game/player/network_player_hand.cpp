// The player's hand item: the owner picks it from the inventory and tells the server, the server
// tells the other clients, and every copy shows the same model in the right hand.
#include "engine/animation/animator.h"
#include "engine/game_object.h"
#include "engine/render/renderer.h"
#include "engine/runtime.h"
#include "game/objects/network_item.h"
#include "game/player/network_player.h"
#include "net/network_client.h"
#include "net/network_server.h"
#include "voxel/player_inventory.h"
#include "voxel/voxel_world.h"

namespace qs::game {
namespace {

// A controller without the named parameter is skipped, so a rig that lacks it is left as it is.
void SetAnimatorInteger(Animator* animator, const char* name, int value) {
    if (animator && animator->HasParameter(Animator::StringToHash(name))) animator->SetInteger(name, value);
}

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

// The owner's side of a change: it applies the item's parameters and shows the model at once, then
// sends the command, and CmdSetHandItem passes the choice on through RpcSetHandItem. A null item
// means an empty hand.
void NetworkPlayer::SetHandItem(const voxel::ItemDefinition* item) {
    // Models are kept and reused, not destroyed, so the old one must be hidden while
    // currentItemGameObject still points to it. Once ShowHandGameObject replaces the pointer, the
    // old model would stay visible beside the new one.
    if (currentItemGameObject) currentItemGameObject->SetActive(false);
    if (arrowDirection) arrowDirection->gameObject().SetActive(false);
    // Worked out before the null check, so that emptying the hand also replaces the last item's
    // range, damage, delay, animation and spine angles.
    const HandItemParameters p = HandItemParameters::For(item, melee());
    if (VPPlayer) {
        VPPlayer->hitRange = p.hitRange;
        VPPlayer->hitDamage = static_cast<float>(p.hitDamage);
        VPPlayer->hitDelay = p.hitDelay;
    }
    SetAnimatorInteger(thisAnimator, "Weapon", static_cast<int>(p.animation));
    spineAdjustment = p.spineAdjustment;
    if (!item) {
        currentItem = nullptr;
        currentItemName = "";
        currentItemCategory = voxel::ItemCategory::General;
        currentWeaponType = WeaponType::None;
        // Putting the item away is news for the server and the others too (an empty name).
        SendCommand(&NetworkPlayer::CmdSetHandItem, static_cast<std::int32_t>(voxel::ItemCategory::General), std::string());
        return;
    }
    // The item and the weapon type must both be set before ShowHandGameObject, which takes no
    // arguments and chooses the model from these fields.
    currentItem = item;
    currentItemName = item->name;
    currentItemCategory = item->category;
    currentWeaponType = p.weaponType;
    ShowHandGameObject();
    SendCommand(&NetworkPlayer::CmdSetHandItem, static_cast<std::int32_t>(item->category), item->name);
}

// The hand is cleared directly as well as in the inventory, so it empties even when there is no
// inventory.
void NetworkPlayer::UnSelectItem() {
    if (VPPlayer) VPPlayer->UnSelectItem();
    SetHandItem(nullptr);
}

// The indices are ignored: the selection is read afresh, so the hand follows what the inventory
// holds at the time of the call.
void NetworkPlayer::OnItemSelectedChanged(int, int) {
    SetHandItem(VPPlayer ? VPPlayer->GetSelectedItem().item : nullptr);
}

// The server's side: it looks the name up in its own content, stores the result and tells the
// clients. An unknown item is logged, leaves the server with no weapon, and returns before the RPC
// is sent.
void NetworkPlayer::CmdSetHandItem(std::int32_t itemCategory, std::string itemObjName) {
    const auto category = static_cast<voxel::ItemCategory>(itemCategory);
    Runtime& r = runtime();
    if (itemObjName.empty()) {
        // Nothing in hand.
        currentItem = nullptr;
        currentWeaponType = WeaponType::None;
        currentItemName = "";
        currentItemCategory = voxel::ItemCategory::General;
    } else {
        voxel::VoxelWorld* world = env ? env : voxel::VoxelWorld::Instance(r);
        currentItem = world ? world->content().Item(category, itemObjName) : nullptr;
        if (!currentItem) {
            r.log().Error("NetworkPlayer CmdSetHandItem itemCategory: {} itemObjName: {}", CategoryName(category), itemObjName);
            currentWeaponType = WeaponType::None;
            serverHandItem = nullptr;
            serverWeaponType = WeaponType::None;
            return;
        }
        // The weapon type comes from the server's own definition of the item; the client sends
        // only a category and a name.
        currentWeaponType = Weapon::GetWeaponType(currentItem);
        currentItemName = currentItem->name;
        currentItemCategory = currentItem->category;
        // Set only when an item is taken in hand, so the name of the last one outlasts putting it
        // away.
        lastUsedItemName = currentItemName.get();
    }
    // These copies are separate from currentItem and currentWeaponType, which ShowCorrentHandItem
    // also writes when it shows the model.
    serverHandItem = currentItem;
    serverWeaponType = currentWeaponType;
    SendRpc(&NetworkPlayer::RpcSetHandItem, static_cast<std::int32_t>(currentItemCategory.get()), currentItemName.get());
    // A server without a client of its own still needs the hand model (for the muzzle).
    if (!net::NetworkClient::For(r).active()) ShowCorrentHandItem(currentItemCategory.get(), currentItemName.get());
}

void NetworkPlayer::RpcSetHandItem(std::int32_t itemCategory, std::string itemObjName) {
    // An overlong name is dropped before any lookup, and the hand stays as it was.
    if (itemObjName.size() > MAX_NAME_LENGTH) return;
    ShowCorrentHandItem(static_cast<voxel::ItemCategory>(itemCategory), itemObjName);
}

// Shows an item named by the server without sending anything back, unlike SetHandItem. The old
// model is hidden first, so an item the content does not know leaves no model showing.
void NetworkPlayer::ShowCorrentHandItem(voxel::ItemCategory itemCategory, const std::string& itemObjName) {
    if (currentItemGameObject) currentItemGameObject->SetActive(false);
    if (arrowDirection) arrowDirection->gameObject().SetActive(false);
    if (itemObjName.empty()) {
        currentItem = nullptr;
        currentWeaponType = WeaponType::None;
        return;
    }
    voxel::VoxelWorld* world = env ? env : voxel::VoxelWorld::Instance(runtime());
    const voxel::ItemDefinition* item = world ? world->content().Item(itemCategory, itemObjName) : nullptr;
    if (!item) return;
    currentItem = item;
    currentWeaponType = Weapon::GetWeaponType(item);
    // A copy's own view; on the server these writes are the authoritative ones anyway.
    if (!isServer() || !net::NetworkServer::For(runtime()).active()) {
        currentItemName = item->name;
        currentItemCategory = item->category;
    }
    ShowHandGameObject();
}

// Expects the previous model to be hidden already. It sets currentItemGameObject and weaponTip
// together, so the tip always belongs to the model now in hand.
void NetworkPlayer::ShowHandGameObject() {
    if (!currentItem) return;
    // The bow has a ready-made object and skips the cache below. The "Arrow" and "Bow" weapon
    // names share one weapon type, so either puts the bow in hand.
    if (WeaponTypeExtensions::IsBow(currentWeaponType)) {
        currentItemGameObject = bowGameObject;
        if (bowGameObject) bowGameObject->SetActive(true);
        if (arrowDirection) arrowDirection->gameObject().SetActive(true);
        weaponTip = bowGameObject ? &bowGameObject->transform() : nullptr;
        return;
    }
    const std::string& name = currentItem->name;
    GameObject* model = nullptr;
    if (auto it = weaponsGameObjects.find(name); it != weaponsGameObjects.end()) {
        model = it->second;
        if (model) model->SetActive(true);
    } else {
        // All blocks are built from handVoxel's template but cached under their own names, so each
        // block type has its own instance to texture.
        const bool block = currentItem->category == voxel::ItemCategory::Voxel;
        const voxel::ItemDefinition* source = block ? handVoxel : currentItem;
        const std::string& templ = source ? source->handModelTemplate : std::string();
        if (!templ.empty() && runtime().templates().Has(templ)) {
            Transform& hand = rightHand ? *rightHand : transform();
            model = runtime().templates().Instantiate(templ, gameObject().scene(), hand.position(), hand.rotation(), &hand);
            if (model) {
                // The model is a child of the hand, so a zero local position and the identity
                // rotation (w comes first) make it sit exactly on the hand and move with it.
                model->transform().SetLocalPosition({0, 0, 0});
                model->transform().SetLocalRotation({1, 0, 0, 0});
            }
        }
        // A null result is stored too, so an item without a usable template is not tried again
        // each time it is selected.
        weaponsGameObjects[name] = model;
    }
    currentItemGameObject = model;
    if (!model) {
        weaponTip = nullptr;
        return;
    }
    // The first tip found wins, and a model with neither uses its own root, so weaponTip is null
    // only when there is no model.
    weaponTip = model->transform().FindDeep("PistolTip");
    if (!weaponTip) weaponTip = model->transform().FindDeep("MusketTip");
    if (!weaponTip) weaponTip = &model->transform();
    // Must follow the assignment of currentItemGameObject, since the texture is put on that
    // object.
    if (currentItem->category == voxel::ItemCategory::Voxel) UpdateHandVoxelTextures(name);
}

void NetworkPlayer::UpdateHandVoxelTextures(const std::string& voxelTypeName) {
    if (voxelTypeName.empty() || !currentItemGameObject) return;
    auto* renderer = currentItemGameObject->GetComponentInChildren<Renderer>(true);
    voxel::VoxelWorld* world = env ? env : voxel::VoxelWorld::Instance(runtime());
    const voxel::VoxelDefinition* voxel = world ? world->content().Voxel(voxelTypeName) : nullptr;
    // If the renderer or the voxel definition is missing, the model keeps the texture it has.
    if (renderer && voxel) renderer->material().mainTexture = NetworkItem::IconTexture(voxel->icon);
}

}  // namespace qs::game
