// The player's network surface: eleven commands, four calls to all clients, four to the owner alone
// (its target's life bar, an item it picked up, a refused attack, its inventory) and the respawn
// request, each command's row with the checks the server makes before it acts. The server
// decides from its own copy: the attacks' rows hold a client to what the server's hand item
// reaches, deals and allows in time, to where the server copy's eye has been, to what the server
// copy carries, and to a living player; the building row to the rules of building.
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/player/build_rules.h"
#include "game/player/network_player.h"
#include "game/world/peer_text.h"
#include "net/network_connection.h"
#include "voxel/content_catalogue.h"
#include "voxel/voxel_world.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <set>
#include <string_view>

namespace qs::game {
namespace {

using net::Arg;
using net::Finite;
using P = NetworkPlayer;

// Longer than any name the content catalogue holds.
auto ItemName() { return net::MaxLength(NetworkPlayer::MAX_NAME_LENGTH); }

// The commands cast this integer to ItemCategory, so a value outside these four enumerators is
// refused first.
auto KnownCategory() {
    return net::Check{"not a known item category", [](std::int32_t c) {
        using voxel::ItemCategory;
        return c == static_cast<std::int32_t>(ItemCategory::Voxel) || c == static_cast<std::int32_t>(ItemCategory::Torch) ||
               c == static_cast<std::int32_t>(ItemCategory::Model) || c == static_cast<std::int32_t>(ItemCategory::General);
    }};
}

const voxel::ContentCatalogue& Content(const P& p) { return voxel::ContentCatalogue::Of(const_cast<P&>(p).runtime()); }

// A voxel the world's content catalogue knows; the empty name is left to PlaceableBlock.
auto KnownVoxel() {
    return net::Check{"not a known voxel type",
                      [](const P& p, const std::string& name) { return name.empty() || Content(p).Voxel(name); }};
}
// A block the world can hold; the empty name would clear a cell, which placing must never do.
auto PlaceableBlock() {
    return net::Check{"not a placeable block", [](const P& p, const std::string& name) {
        const voxel::VoxelDefinition* type = name.empty() ? nullptr : Content(p).Voxel(name);
        return type && type->renderType != voxel::RenderType::Empty && Content(p).BlockItem(*type);
    }};
}

// Rotations and directions a client computes are unit length; a longer one would scale an
// arrow or speed a bomb up at will.
constexpr float UNIT_TOLERANCE = 0.01f;
auto UnitRotation() {
    return net::Check{"not a unit rotation", [](const glm::quat& q) { return std::abs(glm::length(q) - 1) <= UNIT_TOLERANCE; }};
}
auto UnitDirection() {
    return net::Check{"not a unit vector", [](const glm::vec3& v) { return std::abs(glm::length(v) - 1) <= UNIT_TOLERANCE; }};
}

// Within `reach` metres of where the server copy's eye is or lately was (where the client's
// camera must have been when it sent the command).
auto NearEye(float reach, const char* failure) {
    return net::Check{failure, [reach](const P& p, const glm::vec3& at) { return p.combat().NearRecentEye(at, reach); }};
}
// A throw starts at the thrower's feet, raised; its eye stands the rest of a body higher.
auto NearThrower() {
    return net::Check{"out of the player's reach", [](const P& p, const glm::vec3& at) {
        const glm::vec3 eye = at + glm::vec3(0, PlayerBody::EYE_HEIGHT - NetworkPlayer::THROW_RAISE, 0);
        return p.combat().NearRecentEye(eye, NetworkPlayer::THROW_REACH);
    }};
}
// A block goes where the crosshair reaches, or a little beyond (water three units ahead).
auto WithinBuildReach() {
    return net::Check{"out of the player's reach",
                      [](const P& p, const glm::vec3& at) { return p.combat().NearRecentEye(at, p.building().Reach()); }};
}

auto Alive() {
    return net::Precondition{"player is dead", [](const P& p) { return p.isAlive(); }};
}

// The item the server copy holds: a client uses only what is in its hand, and only while the
// server copy carries it.
auto HeldItem() {
    return net::Check{"not the item in hand", [](const P& p, const std::string& name) {
        return p.combat().serverHandItem() && p.combat().serverHandItem()->name == name;
    }};
}
auto HandItemCarried() {
    return net::Check{"not in the player's inventory",
                      [](const P& p, const std::string&) { return p.serverInventory().Holds(p.combat().serverHandItem()); }};
}
auto Heals() {
    return net::Check{"has no healthPoints", [](const P& p, const std::string& name) {
        const voxel::ItemDefinition* item = Content(p).Item(name);
        return item && item->GetInt("healthPoints", 0) > 0;
    }};
}
auto IsBomb() {
    return net::Check{"not a bomb", [](const P& p, const std::string&) {
        return p.combat().serverWeaponType() == WeaponType::Bomb;
    }};
}
// An item by category and wire name that the server copy carries (the empty name: none asked).
bool Carries(const P& p, std::int32_t category, const std::string& name) {
    return p.serverInventory().Holds(Content(p).Item(static_cast<voxel::ItemCategory>(category), name));
}
constexpr const char* NOT_CARRIED = "argument itemName not in the player's inventory";

// A float the client computed from the same table as the server's, allowed a rounding.
constexpr float REACH_TOLERANCE = 0.001f;  // metres

auto RaycastDamageAllowed() {
    return net::Precondition{"weaponDamage above the hand item's",
                             [](const P& p, const glm::vec3&, const glm::vec3&, float, std::int32_t damage, bool straightDestroy) {
                                 return damage <= p.combat().ServerHandParameters(straightDestroy).hitDamage;
                             }};
}
auto RaycastLengthAllowed() {
    return net::Precondition{"length beyond the hand item's range",
                             [](const P& p, const glm::vec3&, const glm::vec3&, float length, std::int32_t, bool straightDestroy) {
                                 return length <= p.combat().ServerHandParameters(straightDestroy).hitRange + REACH_TOLERANCE;
                             }};
}
// A bow shoots arrows and a bomb is thrown: neither strikes along the view ray (the destroy
// button strikes with the fists, whatever is in hand).
auto RaycastStrikes() {
    return net::Precondition{"the item in hand does not strike",
                             [](const P& p, const glm::vec3&, const glm::vec3&, float, std::int32_t, bool straightDestroy) {
                                 const WeaponType t = p.combat().serverWeaponType();
                                 return straightDestroy || (t != WeaponType::Bow && t != WeaponType::Bomb);
                             }};
}
auto RaycastHandCarried() {
    return net::Precondition{"the item in hand is not in the player's inventory",
                             [](const P& p, const glm::vec3&, const glm::vec3&, float, std::int32_t, bool straightDestroy) {
                                 const voxel::ItemDefinition* item = p.combat().serverHandItem();
                                 return straightDestroy || !item || p.serverInventory().Holds(item);
                             }};
}
auto RaycastCooldownOver() {
    return net::Precondition{PlayerCombat::TOO_FAST, [](const P& p, const glm::vec3&, const glm::vec3&, float, std::int32_t,
                                                        bool straightDestroy) { return p.combat().CooldownAllows(straightDestroy); }};
}
auto CooldownOver(float lead = 0) {
    return net::Precondition{PlayerCombat::TOO_FAST, [lead](const P& p) { return p.combat().CooldownAllows(false, lead); }};
}

// Building: the server copy's hand holds a block it carries, and the placement keeps the rules.
auto BlockInHand() {
    return net::Precondition{"no block in hand", [](const P& p) { return p.building().BlockInHand() != nullptr; }};
}
auto BlockCarried() {
    return net::Precondition{"the block in hand is not in the player's inventory",
                             [](const P& p) { return p.serverInventory().Holds(p.combat().serverHandItem()); }};
}
auto AmountCarried() {
    return net::Precondition{"argument amount more than the player carries",
                             [](const P& p, const glm::vec3&, const std::string&, float amount, std::int32_t) {
                                 return amount <= p.serverInventory().Quantity(p.combat().serverHandItem()) + 1e-4f;
                             }};
}
// One precondition per rule, so the drop line names the one that failed.
auto PlacementRule(const char* line) {
    return net::Precondition{line, [line](const P& p, const glm::vec3& at, const std::string& type, float, std::int32_t) {
                                 // By text: the same literal may lie at two addresses.
                                 const char* refusal = p.building().RuleRefusal(at, type);
                                 return !refusal || std::string_view(refusal) != line;
                             }};
}
auto NoOverlap() {
    return net::Precondition{"the block would overlap a body or an object",
                             [](const P& p, const glm::vec3& at, const std::string& type, float, std::int32_t rotation) {
                                 return !p.building().Overlaps(at, type, rotation);
                             }};
}

// Commands whose owner spends an item before the server has answered.
bool SpendsItems(const std::string& command) {
    static const std::set<std::string> spending{"CmdPlaceVoxel", "CmdSpawnArrow", "CmdThrowBomb", "UsePotion",
                                                "CmdItemThrow",  "CmdDropItem",   "CmdSetHandItem"};
    return spending.count(command) > 0;
}

}  // namespace

const net::RemoteCallTable* NetworkPlayer::RemoteCalls() const {
    static const net::RemoteCallTable table =
        net::RemoteCallTable::For<P>(NetworkedComponent::RemoteCalls())
            .Command("CmdPlaceVoxel", &P::CmdPlaceVoxel, Alive(), Arg("position", Finite(), WithinBuildReach()),
                     Arg("voxelTypeName", ItemName(), KnownVoxel(), PlaceableBlock()),
                     Arg("amount", Finite(), net::Above(0.f), net::AtMost(1.f)), Arg("textureRotation", net::InRange(0, 3)),
                     BlockInHand(), BlockCarried(), AmountCarried(), PlacementRule(BuildRules::NOT_THE_BLOCK_IN_HAND), CooldownOver(), PlacementRule(BuildRules::CELL_TAKEN),
                     PlacementRule(BuildRules::NOTHING_TO_BUILD_ON), NoOverlap())
            // Damage, reach and timing are the server copy's hand item's; the client may ask for less.
            .Command("CmdRaycastWeapon", &P::CmdRaycastWeapon, Alive(),
                     Arg("origin", Finite(), NearEye(PlayerCombat::MAX_EYE_OFFSET, "too far from the player's eye")),
                     Arg("direction", Finite()), Arg("length", Finite(), net::InRange(0.f, MAX_RAY_LENGTH)),
                     Arg("weaponDamage", net::AtLeast(0)), Arg("straightDestroy"), RaycastStrikes(), RaycastHandCarried(),
                     RaycastDamageAllowed(), RaycastLengthAllowed(), RaycastCooldownOver())
            .Command("CmdSpawnArrow", &P::CmdSpawnArrow, Alive(),
                     Arg("position", Finite(), NearEye(PlayerCombat::PROJECTILE_REACH, "out of the player's reach")),
                     Arg("rotation", Finite(), UnitRotation()), Arg("itemName", ItemName(), HeldItem()),
                     net::Precondition{"no bow in hand",
                                       [](const P& p) { return WeaponTypeExtensions::IsBow(p.combat().serverWeaponType()); }},
                     net::Precondition{"no arrow in the player's inventory",
                                       [](const P& p) {
                                           return p.serverInventory().Holds(p.combat().Ammunition(p.combat().serverHandItem()));
                                       }},
                     CooldownOver())
            // The throw leaves the hand a moment after the press the cooldown counts from.
            .Command("CmdThrowBomb", &P::CmdThrowBomb, Alive(),
                     Arg("position", Finite(), NearEye(PlayerCombat::PROJECTILE_REACH, "out of the player's reach")),
                     Arg("direction", Finite(), UnitDirection()), Arg("itemCategory", KnownCategory()),
                     Arg("itemName", ItemName(), HeldItem(), IsBomb(), HandItemCarried()),
                     CooldownOver(PlayerCombat::BOMB_THROW_DELAY))
            .Command("UsePotion", &P::UsePotion, Alive(), Arg("itemName", ItemName(), Heals(), HeldItem(), HandItemCarried()),
                     CooldownOver())
            .Command("CmdSetHandItem", &P::CmdSetHandItem, Arg("itemCategory"), Arg("itemObjName", ItemName()),
                     // An unknown name is left to the command, which logs it; a known one must be carried.
                     net::Precondition{"argument itemObjName not in the player's inventory",
                                       [](const P& p, std::int32_t category, const std::string& name) {
                                           const voxel::ItemDefinition* item =
                                               Content(p).Item(static_cast<voxel::ItemCategory>(category), name);
                                           return name.empty() || !item || p.serverInventory().Holds(item);
                                       }})
            // The dead drop what they carry; only the living throw.
            .Command("CmdDropItem", &P::CmdDropItem, Arg("itemCategory", KnownCategory()), Arg("itemName", ItemName()),
                     Arg("quantity", Finite(), net::Above(0.f), net::AtMost(MAX_QUANTITY)), Arg("rotation"),
                     net::Precondition{NOT_CARRIED, [](const P& p, std::int32_t category, const std::string& name, float,
                                                       std::int32_t) { return Carries(p, category, name); }})
            .Command("CmdItemThrow", &P::CmdItemThrow, Alive(), Arg("position", Finite(), NearThrower()),
                     Arg("direction", Finite()), Arg("itemCategory", KnownCategory()), Arg("itemName", ItemName()),
                     net::Precondition{NOT_CARRIED, [](const P& p, const glm::vec3&, const glm::vec3&, std::int32_t category,
                                                       const std::string& name) { return Carries(p, category, name); }})
            .Command("CmdSendTextChat", &P::CmdSendTextChat, Arg("text", net::NotEmpty(), net::MaxLength(MAX_CHAT_LENGTH)))
            .Command("CmdInteract", &P::CmdInteract, Alive(),
                     Arg("origin", Finite(), NearEye(PlayerCombat::MAX_EYE_OFFSET, "too far from the player's eye")),
                     Arg("direction", Finite(), UnitDirection()))
            .Command("CmdResetScore", &P::CmdResetScore)
            .ClientRpc("RpcDamageVoxel", &P::RpcDamageVoxel)
            .ClientRpc("RpcPlayItemSound", &P::RpcPlayItemSound)
            .TargetRpc("TargetShowTargetLifebarIndicator", &P::TargetShowTargetLifebarIndicator)
            .ClientRpc("RpcSetHandItem", &P::RpcSetHandItem, {.excludeOwner = true})
            .TargetRpc("TargetAddItem", &P::TargetAddItem)
            .ClientRpc("RpcSendTextChat", &P::RpcSendTextChat, {.excludeOwner = true})
            // Only the dead come back: a living player asking would heal itself at will.
            .Command("CmdRespawn", &P::CmdRespawn,
                     net::Precondition{"player still alive", [](const NetworkPlayer& p) { return !p.isAlive(); }})
            .TargetRpc("TargetAttackRefused", &P::TargetAttackRefused)
            .TargetRpc("TargetInventory", &P::TargetInventory);
    return &table;
}

void NetworkPlayer::OnCommandRefused(const net::CallContext& context, const std::string& command, const std::string& refusal) {
    // The owner acted before the server answered: its cooldown and what it spent follow the server.
    if (refusal == PlayerCombat::TOO_FAST)
        SendTarget(context.from, &NetworkPlayer::TargetAttackRefused, static_cast<float>(_combat.CooldownWait(false)));
    if (SpendsItems(command)) SendTarget(context.from, &NetworkPlayer::TargetInventory, _serverInventory.Encode());
}

// --- commands; their arguments have passed the table's checks

void NetworkPlayer::CmdPlaceVoxel(glm::vec3 position, std::string voxelTypeName, float amount, std::int32_t textureRotation) {
    _building.Place(position, voxelTypeName, amount, textureRotation);
}

void NetworkPlayer::CmdRaycastWeapon(glm::vec3 origin, glm::vec3 direction, float length, std::int32_t weaponDamage,
                                     bool straightDestroy) {
    _combat.RaycastWeapon(origin, direction, length, weaponDamage, straightDestroy);
}

void NetworkPlayer::CmdSpawnArrow(glm::vec3 position, glm::quat rotation, std::string itemName) {
    _combat.SpawnArrow(position, rotation, itemName);
}

void NetworkPlayer::CmdThrowBomb(glm::vec3 position, glm::vec3 direction, std::int32_t, std::string) {
    if (const voxel::ItemDefinition* bomb = _combat.serverHandItem()) _combat.ThrowBomb(position, direction, *bomb);
}

void NetworkPlayer::UsePotion(std::string itemName) {
    if (const voxel::ItemDefinition* potion = Content(*this).Item(itemName)) _combat.DrinkPotion(*potion);
}

void NetworkPlayer::CmdSendTextChat(std::string text) {
    // Text that is empty after PlainPeerText is not sent at all. The name in front comes from the
    // server's playerName, so the message cannot choose its speaker.
    if (const std::string plain = PlainPeerText(text, MAX_CHAT_LENGTH); !plain.empty())
        SendRpc(&NetworkPlayer::RpcSendTextChat, playerName.get() + ": " + plain);
}

void NetworkPlayer::CmdResetScore() { ResetScore(); }

// Reached only by a dead player, through the precondition in the table; the score starts over
// together with the health.
void NetworkPlayer::CmdRespawn() {
    ResetHealth();
    ResetScore();
}

// --- calls

void NetworkPlayer::RpcDamageVoxel(glm::vec3 chunkPosition, std::int32_t voxelIndex, glm::vec3 voxelCenter, glm::vec3 normal,
                                   glm::vec3 hitPoint, std::int32_t damage) {
    // Passing true marks the damage as applied on a client; a server without a client calls
    // DamageVoxel itself with false.
    DamageVoxel(chunkPosition, voxelIndex, voxelCenter, normal, hitPoint, damage, true);
}

void NetworkPlayer::RpcPlayItemSound(std::int32_t itemCategory, std::string itemName) {
    const voxel::ItemDefinition* item = Content(*this).Item(static_cast<voxel::ItemCategory>(itemCategory), itemName);
    if (item && !item->useSound.empty()) _body.PlayOnce(MakeClip(item->useSound));
}

void NetworkPlayer::TargetShowTargetLifebarIndicator(Transform* target, float multiplier) {
    if (!target || !isLocalPlayer()) return;
    for (Component* c : target->gameObject().GetComponents<Component>())
        if (auto* entity = dynamic_cast<ILivingEntity*>(c)) {
            UpdateLifebarIndicatorValues(entity, multiplier);
            return;
        }
}

void NetworkPlayer::RpcSendTextChat(std::string text) {
    if (voxel::VoxelWorld* w = world()) w->ShowMessage("<color=cyan>" + text + "</color>", 4, false, false);
}

void NetworkPlayer::TargetAttackRefused(float wait) { _combat.Refused(wait); }

}  // namespace qs::game
