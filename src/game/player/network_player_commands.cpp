// The player's network surface: ten commands, six calls and the respawn request, with the checks
// the server makes on every command's arguments before it acts. Bodies that belong to attacks,
// building and item exchange are filled in by those parts of the player.
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/player/network_player.h"
#include "game/world/peer_text.h"
#include "game/world/world_state.h"
#include "voxel/voxel_world.h"

#include <cmath>

namespace qs::game {
namespace {

bool Finite(float v) { return std::isfinite(v); }
bool Finite(const glm::vec3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
bool Finite(const glm::quat& q) { return Finite(q.x) && Finite(q.y) && Finite(q.z) && Finite(q.w); }
bool KnownCategory(std::int32_t c) {
    using voxel::ItemCategory;
    return c == static_cast<std::int32_t>(ItemCategory::Voxel) || c == static_cast<std::int32_t>(ItemCategory::Torch) ||
           c == static_cast<std::int32_t>(ItemCategory::Model) || c == static_cast<std::int32_t>(ItemCategory::General);
}

}  // namespace

const net::RemoteCallTable* NetworkPlayer::RemoteCalls() const {
    static const net::RemoteCallTable table =
        net::RemoteCallTable::For<NetworkPlayer>(NetworkedComponent::RemoteCalls())
            .Command("CmdPlaceVoxel", &NetworkPlayer::CmdPlaceVoxel)
            .Command("CmdRaycastWeapon", &NetworkPlayer::CmdRaycastWeapon)
            .Command("CmdSpawnArrow", &NetworkPlayer::CmdSpawnArrow)
            .Command("CmdThrowBomb", &NetworkPlayer::CmdThrowBomb)
            .Command("UsePotion", &NetworkPlayer::UsePotion)
            .Command("CmdSetHandItem", &NetworkPlayer::CmdSetHandItem)
            .Command("CmdDropItem", &NetworkPlayer::CmdDropItem)
            .Command("CmdItemThrow", &NetworkPlayer::CmdItemThrow)
            .Command("CmdSendTextChat", &NetworkPlayer::CmdSendTextChat)
            .Command("CmdResetScore", &NetworkPlayer::CmdResetScore)
            .ClientRpc("RpcDamageVoxel", &NetworkPlayer::RpcDamageVoxel)
            .ClientRpc("RpcPlayItemSound", &NetworkPlayer::RpcPlayItemSound)
            .ClientRpc("RpcShowTargetLifebarIndicator", &NetworkPlayer::RpcShowTargetLifebarIndicator)
            .ClientRpc("RpcSetHandItem", &NetworkPlayer::RpcSetHandItem, {.excludeOwner = true})
            .ClientRpc("RpcAddItem", &NetworkPlayer::RpcAddItem)
            .ClientRpc("RpcSendTextChat", &NetworkPlayer::RpcSendTextChat, {.excludeOwner = true})
            .Command("CmdRespawn", &NetworkPlayer::CmdRespawn);
    return &table;
}

bool NetworkPlayer::CheckCommand(const char* command, bool argumentsValid) {
    if (!argumentsValid) runtime().log().Warning("Command {} dropped: invalid arguments", command);
    return argumentsValid;
}

// --- commands

void NetworkPlayer::CmdPlaceVoxel(glm::vec3 position, std::string voxelTypeName, float amount, std::int32_t textureRotation) {
    voxel::VoxelWorld* world = env ? env : voxel::VoxelWorld::Instance(runtime());
    const bool known = voxelTypeName.empty() || (world && world->content().Voxel(voxelTypeName));
    if (!CheckCommand("CmdPlaceVoxel", Finite(position) && ItemNameOk(voxelTypeName) && known && Finite(amount) &&
                                           amount >= 0 && amount <= 1 && textureRotation >= 0 && textureRotation < 4))
        return;
}

void NetworkPlayer::CmdRaycastWeapon(glm::vec3 origin, glm::vec3 direction, float length, std::int32_t weaponDamage,
                                     bool) {
    if (!CheckCommand("CmdRaycastWeapon", Finite(origin) && Finite(direction) && Finite(length) && length >= 0 &&
                                              length <= MAX_RAY_LENGTH && weaponDamage >= 0))
        return;
}

void NetworkPlayer::CmdSpawnArrow(glm::vec3 position, glm::quat rotation, std::string itemName) {
    if (!CheckCommand("CmdSpawnArrow", Finite(position) && Finite(rotation) && ItemNameOk(itemName))) return;
}

void NetworkPlayer::CmdThrowBomb(glm::vec3 position, glm::vec3 direction, std::int32_t itemCategory, std::string itemName) {
    if (!CheckCommand("CmdThrowBomb", Finite(position) && Finite(direction) && KnownCategory(itemCategory) && ItemNameOk(itemName)))
        return;
}

void NetworkPlayer::UsePotion(std::string itemName) {
    if (!CheckCommand("UsePotion", ItemNameOk(itemName))) return;
}

void NetworkPlayer::CmdDropItem(std::int32_t itemCategory, std::string itemName, float quantity, std::int32_t) {
    if (!CheckCommand("CmdDropItem", KnownCategory(itemCategory) && ItemNameOk(itemName) && Finite(quantity) &&
                                         quantity > 0 && quantity <= MAX_QUANTITY))
        return;
}

void NetworkPlayer::CmdItemThrow(glm::vec3 position, glm::vec3 direction, std::int32_t itemCategory, std::string itemName) {
    if (!CheckCommand("CmdItemThrow", Finite(position) && Finite(direction) && KnownCategory(itemCategory) && ItemNameOk(itemName)))
        return;
}

void NetworkPlayer::CmdSendTextChat(std::string text) {
    if (!CheckCommand("CmdSendTextChat", !text.empty() && text.size() <= MAX_CHAT_LENGTH)) return;
    if (const std::string plain = PlainPeerText(text, MAX_CHAT_LENGTH); !plain.empty())
        SendRpc(&NetworkPlayer::RpcSendTextChat, playerName.get() + ": " + plain);
}

void NetworkPlayer::CmdResetScore() { ResetScore(); }

void NetworkPlayer::CmdRespawn() {
    // Only the dead come back: a living player asking would heal itself at will.
    if (!CheckCommand("CmdRespawn", !isAlive())) return;
    ResetHealth();
    ResetScore();
}

// --- calls

void NetworkPlayer::RpcDamageVoxel(glm::vec3, std::int32_t, glm::vec3, glm::vec3, glm::vec3, std::int32_t) {}
void NetworkPlayer::RpcPlayItemSound(std::int32_t, std::string) {}
void NetworkPlayer::RpcShowTargetLifebarIndicator(Transform*, float) {}
void NetworkPlayer::RpcAddItem(std::int32_t, std::int32_t, std::string) {}

void NetworkPlayer::RpcSendTextChat(std::string text) {
    if (voxel::VoxelWorld* world = env ? env : voxel::VoxelWorld::Instance(runtime()))
        world->ShowMessage("<color=cyan>" + text + "</color>", 4, false, false);
}

}  // namespace qs::game
