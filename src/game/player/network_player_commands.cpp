// The player's network surface: ten commands, six calls and the respawn request, each row with
// the checks the server makes on the command's arguments before it acts. Bodies that belong to
// attacks, building and item exchange are filled in by those parts of the player.
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/player/network_player.h"
#include "game/world/peer_text.h"
#include "game/world/world_state.h"
#include "voxel/voxel_world.h"

namespace qs::game {
namespace {

using net::Arg;
using net::Finite;

// Longer than any name the content catalogue holds.
auto ItemName() { return net::MaxLength(NetworkPlayer::MAX_NAME_LENGTH); }

auto KnownCategory() {
    return net::Check{"not a known item category", [](std::int32_t c) {
        using voxel::ItemCategory;
        return c == static_cast<std::int32_t>(ItemCategory::Voxel) || c == static_cast<std::int32_t>(ItemCategory::Torch) ||
               c == static_cast<std::int32_t>(ItemCategory::Model) || c == static_cast<std::int32_t>(ItemCategory::General);
    }};
}

// A voxel the world's content catalogue knows; the empty name places no voxel.
auto KnownVoxel() {
    return net::Check{"not a known voxel type", [](const NetworkPlayer& player, const std::string& name) {
        if (name.empty()) return true;
        const voxel::VoxelWorld* world = player.env ? player.env : voxel::VoxelWorld::Instance(player.runtime());
        return world && world->content().Voxel(name);
    }};
}

}  // namespace

const net::RemoteCallTable* NetworkPlayer::RemoteCalls() const {
    using P = NetworkPlayer;
    static const net::RemoteCallTable table =
        net::RemoteCallTable::For<P>(NetworkedComponent::RemoteCalls())
            .Command("CmdPlaceVoxel", &P::CmdPlaceVoxel, Arg("position", Finite()), Arg("voxelTypeName", ItemName(), KnownVoxel()),
                     Arg("amount", Finite(), net::InRange(0.f, 1.f)), Arg("textureRotation", net::InRange(0, 3)))
            .Command("CmdRaycastWeapon", &P::CmdRaycastWeapon, Arg("origin", Finite()), Arg("direction", Finite()),
                     Arg("length", Finite(), net::InRange(0.f, MAX_RAY_LENGTH)), Arg("weaponDamage", net::AtLeast(0)),
                     Arg("straightDestroy"))
            .Command("CmdSpawnArrow", &P::CmdSpawnArrow, Arg("position", Finite()), Arg("rotation", Finite()),
                     Arg("itemName", ItemName()))
            .Command("CmdThrowBomb", &P::CmdThrowBomb, Arg("position", Finite()), Arg("direction", Finite()),
                     Arg("itemCategory", KnownCategory()), Arg("itemName", ItemName()))
            .Command("UsePotion", &P::UsePotion, Arg("itemName", ItemName()))
            .Command("CmdSetHandItem", &P::CmdSetHandItem, Arg("itemCategory"), Arg("itemObjName", ItemName()))
            .Command("CmdDropItem", &P::CmdDropItem, Arg("itemCategory", KnownCategory()), Arg("itemName", ItemName()),
                     Arg("quantity", Finite(), net::Above(0.f), net::AtMost(MAX_QUANTITY)), Arg("rotation"))
            .Command("CmdItemThrow", &P::CmdItemThrow, Arg("position", Finite()), Arg("direction", Finite()),
                     Arg("itemCategory", KnownCategory()), Arg("itemName", ItemName()))
            .Command("CmdSendTextChat", &P::CmdSendTextChat, Arg("text", net::NotEmpty(), net::MaxLength(MAX_CHAT_LENGTH)))
            .Command("CmdResetScore", &P::CmdResetScore)
            .ClientRpc("RpcDamageVoxel", &P::RpcDamageVoxel)
            .ClientRpc("RpcPlayItemSound", &P::RpcPlayItemSound)
            .ClientRpc("RpcShowTargetLifebarIndicator", &P::RpcShowTargetLifebarIndicator)
            .ClientRpc("RpcSetHandItem", &P::RpcSetHandItem, {.excludeOwner = true})
            .ClientRpc("RpcAddItem", &P::RpcAddItem)
            .ClientRpc("RpcSendTextChat", &P::RpcSendTextChat, {.excludeOwner = true})
            // Only the dead come back: a living player asking would heal itself at will.
            .Command("CmdRespawn", &P::CmdRespawn,
                     net::Precondition{"player still alive", [](const NetworkPlayer& p) { return !p.isAlive(); }});
    return &table;
}

// --- commands; their arguments have passed the table's checks

void NetworkPlayer::CmdPlaceVoxel(glm::vec3, std::string, float, std::int32_t) {}
void NetworkPlayer::CmdRaycastWeapon(glm::vec3, glm::vec3, float, std::int32_t, bool) {}
void NetworkPlayer::CmdSpawnArrow(glm::vec3, glm::quat, std::string) {}
void NetworkPlayer::CmdThrowBomb(glm::vec3, glm::vec3, std::int32_t, std::string) {}
void NetworkPlayer::UsePotion(std::string) {}

void NetworkPlayer::CmdSendTextChat(std::string text) {
    if (const std::string plain = PlainPeerText(text, MAX_CHAT_LENGTH); !plain.empty())
        SendRpc(&NetworkPlayer::RpcSendTextChat, playerName.get() + ": " + plain);
}

void NetworkPlayer::CmdResetScore() { ResetScore(); }

void NetworkPlayer::CmdRespawn() {
    ResetHealth();
    ResetScore();
}

// --- calls

void NetworkPlayer::RpcDamageVoxel(glm::vec3, std::int32_t, glm::vec3, glm::vec3, glm::vec3, std::int32_t) {}
void NetworkPlayer::RpcPlayItemSound(std::int32_t, std::string) {}
void NetworkPlayer::RpcShowTargetLifebarIndicator(Transform*, float) {}

void NetworkPlayer::RpcSendTextChat(std::string text) {
    if (voxel::VoxelWorld* world = env ? env : voxel::VoxelWorld::Instance(runtime()))
        world->ShowMessage("<color=cyan>" + text + "</color>", 4, false, false);
}

}  // namespace qs::game
