// The player's network surface: ten commands, six calls and the respawn request, each row with
// the checks the server makes on the command's arguments before it acts. The attacks' rows hold
// a client to what the server copy's hand item reaches, deals and allows in time, and to where
// the server copy stands; item exchange has its bodies in network_player_items.cpp.
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/objects/bomb_exploder.h"
#include "game/objects/network_arrow.h"
#include "game/objects/network_effect.h"
#include "game/objects/network_item.h"
#include "game/player/network_player.h"
#include "game/world/network_damage_taker.h"
#include "game/world/peer_text.h"
#include "game/world/world_state.h"
#include "net/network_client.h"
#include "net/network_server.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/voxel_world.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>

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

// A voxel the world's content catalogue knows; the empty name is left to PlaceableBlock.
auto KnownVoxel() {
    return net::Check{"not a known voxel type", [](const NetworkPlayer& player, const std::string& name) {
        if (name.empty()) return true;
        const voxel::VoxelWorld* world = player.env ? player.env : voxel::VoxelWorld::Instance(player.runtime());
        return world && world->content().Voxel(name);
    }};
}

voxel::VoxelWorld* WorldOf(const NetworkPlayer& player) {
    return player.env ? player.env : voxel::VoxelWorld::Instance(player.runtime());
}

// A block the world can hold; the empty name would clear a cell, which placing must never do.
auto PlaceableBlock() {
    return net::Check{"not a placeable block", [](const NetworkPlayer& player, const std::string& name) {
        const voxel::VoxelWorld* world = WorldOf(player);
        const voxel::VoxelDefinition* type = world && !name.empty() ? world->content().Voxel(name) : nullptr;
        return type && type->renderType != voxel::RenderType::Empty && world->content().BlockItem(*type);
    }};
}

// Rotations and directions a client computes are unit length; a longer one would scale an
// arrow or speed a bomb up at will.
constexpr float UNIT_TOLERANCE = 0.01f;
auto UnitRotation() {
    return net::Check{"not a unit rotation", [](const glm::quat& q) {
        return std::abs(glm::length(q) - 1) <= UNIT_TOLERANCE;
    }};
}
auto UnitDirection() {
    return net::Check{"not a unit vector", [](const glm::vec3& v) { return std::abs(glm::length(v) - 1) <= UNIT_TOLERANCE; }};
}

// Within `reach` metres of the server copy's eye (where the client's camera must be).
auto NearEye(float reach, const char* failure) {
    return net::Check{failure, [reach](const NetworkPlayer& player, const glm::vec3& at) {
        return glm::length(at - player.EyePosition()) <= reach;
    }};
}
// A block goes where the crosshair reaches, or a little beyond (water three units ahead).
auto WithinBuildReach() {
    return net::Check{"out of the player's reach", [](const NetworkPlayer& player, const glm::vec3& at) {
        const float crosshair = player.VPFPP ? player.VPFPP->crosshairRange : voxel::FirstPersonController{}.crosshairRange;
        return glm::length(at - player.EyePosition()) <= crosshair + NetworkPlayer::BUILD_REACH_MARGIN;
    }};
}

// The item the server copy holds: a client uses only what is in its hand.
auto HeldItem() {
    return net::Check{"not the item in hand", [](const NetworkPlayer& player, const std::string& name) {
        return player.serverHandItem && player.serverHandItem->name == name;
    }};
}
auto Heals() {
    return net::Check{"has no healthPoints", [](const NetworkPlayer& player, const std::string& name) {
        const voxel::VoxelWorld* world = WorldOf(player);
        const voxel::ItemDefinition* item = world ? world->content().Item(name) : nullptr;
        return item && item->GetInt("healthPoints", 0) > 0;
    }};
}

// A float the client computed from the same table as the server's, allowed a rounding.
constexpr float REACH_TOLERANCE = 0.001f;  // metres

auto RaycastDamageAllowed() {
    return net::Precondition{"weaponDamage above the hand item's",
                             [](const NetworkPlayer& p, const glm::vec3&, const glm::vec3&, float, std::int32_t damage,
                                bool straightDestroy) { return damage <= p.ServerHandParameters(straightDestroy).hitDamage; }};
}
auto RaycastLengthAllowed() {
    return net::Precondition{"length beyond the hand item's range",
                             [](const NetworkPlayer& p, const glm::vec3&, const glm::vec3&, float length, std::int32_t,
                                bool straightDestroy) {
                                 return length <= p.ServerHandParameters(straightDestroy).hitRange + REACH_TOLERANCE;
                             }};
}
constexpr const char* TOO_FAST = "faster than the item's cooldown";
auto RaycastCooldownOver() {
    return net::Precondition{TOO_FAST, [](const NetworkPlayer& p, const glm::vec3&, const glm::vec3&, float, std::int32_t,
                                          bool straightDestroy) { return p.AttackCooldownOver(straightDestroy); }};
}
auto CooldownOver(float lead = 0) {
    return net::Precondition{TOO_FAST, [lead](const NetworkPlayer& p) { return p.AttackCooldownOver(false, lead); }};
}

glm::dvec3 ToWorld(const voxel::VoxelWorld& world, const glm::vec3& scenePosition) {
    return glm::dvec3(scenePosition) - glm::dvec3(world.pivotOffset.x, 0, world.pivotOffset.z);
}
glm::vec3 ToScene(const voxel::VoxelWorld& world, const glm::dvec3& worldPosition) {
    return glm::vec3(worldPosition + glm::dvec3(world.pivotOffset.x, 0, world.pivotOffset.z));
}

bool HasOwnClient(Runtime& r) { return net::NetworkClient::For(r).active(); }

// `lifetime` (seconds, 0: the template's own) also lets the effect go by itself, so a flash
// outlives neither its time nor a shooter who leaves before the shooter's routine removes it.
GameObject* MakeEffect(Runtime& r, Scene& scene, const std::string& templ, const glm::vec3& at, const glm::quat& rotation,
                       float lifetime = 0) {
    if (templ.empty() || !r.templates().Has(templ)) return nullptr;
    GameObject* effect = r.templates().Instantiate(templ, scene, at, rotation);
    if (!effect) return nullptr;
    if (auto* timed = effect->GetComponent<NetworkEffect>(); timed && lifetime > 0) timed->lifetime = lifetime;
    net::NetworkServer::For(r).Spawn(*effect);
    return effect;
}

}  // namespace

const net::RemoteCallTable* NetworkPlayer::RemoteCalls() const {
    using P = NetworkPlayer;
    static const net::RemoteCallTable table =
        net::RemoteCallTable::For<P>(NetworkedComponent::RemoteCalls())
            .Command("CmdPlaceVoxel", &P::CmdPlaceVoxel, Arg("position", Finite(), WithinBuildReach()),
                     Arg("voxelTypeName", ItemName(), KnownVoxel(), PlaceableBlock()),
                     Arg("amount", Finite(), net::Above(0.f), net::AtMost(1.f)), Arg("textureRotation", net::InRange(0, 3)))
            // Damage, reach and timing are the server copy's hand item's; the client may ask for less.
            .Command("CmdRaycastWeapon", &P::CmdRaycastWeapon,
                     Arg("origin", Finite(), NearEye(MAX_EYE_OFFSET, "too far from the player's eye")),
                     Arg("direction", Finite()), Arg("length", Finite(), net::InRange(0.f, MAX_RAY_LENGTH)),
                     Arg("weaponDamage", net::AtLeast(0)), Arg("straightDestroy"), RaycastDamageAllowed(),
                     RaycastLengthAllowed(), RaycastCooldownOver())
            .Command("CmdSpawnArrow", &P::CmdSpawnArrow,
                     Arg("position", Finite(), NearEye(PROJECTILE_REACH, "out of the player's reach")),
                     Arg("rotation", Finite(), UnitRotation()), Arg("itemName", ItemName(), HeldItem()),
                     net::Precondition{"no bow in hand", [](const P& p) { return WeaponTypeExtensions::IsBow(p.serverWeaponType); }},
                     CooldownOver())
            // The throw leaves the hand a moment after the press the cooldown counts from.
            .Command("CmdThrowBomb", &P::CmdThrowBomb,
                     Arg("position", Finite(), NearEye(PROJECTILE_REACH, "out of the player's reach")),
                     Arg("direction", Finite(), UnitDirection()), Arg("itemCategory", KnownCategory()),
                     Arg("itemName", ItemName(), HeldItem()), CooldownOver(BOMB_THROW_DELAY))
            .Command("UsePotion", &P::UsePotion, Arg("itemName", ItemName(), Heals(), HeldItem()), CooldownOver())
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

void NetworkPlayer::CmdPlaceVoxel(glm::vec3 position, std::string voxelTypeName, float amount, std::int32_t textureRotation) {
    voxel::VoxelWorld* world = WorldOf(*this);
    const voxel::VoxelDefinition* type = world ? world->content().Voxel(voxelTypeName) : nullptr;
    if (!type) return;
    voxel::PlaceOptions options;
    options.playSound = false;
    options.tint = voxel::WHITE_TINT;
    options.amount = amount;
    options.textureRotation = textureRotation;
    options.refresh = true;
    world->PlaceVoxel(ToWorld(*world, position), type, options);
}

void NetworkPlayer::CmdRaycastWeapon(glm::vec3 origin, glm::vec3 direction, float length, std::int32_t weaponDamage,
                                     bool straightDestroy) {
    Runtime& r = runtime();
    const HandItemParameters allowed = ServerHandParameters(straightDestroy);
    length = std::min(length, allowed.hitRange);
    weaponDamage = std::min(weaponDamage, static_cast<std::int32_t>(allowed.hitDamage));
    (straightDestroy ? serverLastDestroyTime : serverLastAttackTime) = r.clock().time();
    lastUsedItemName = currentItemName.get();
    const bool firearm = WeaponTypeExtensions::IsPistol(serverWeaponType) || WeaponTypeExtensions::IsMusket(serverWeaponType);
    WorldState* state = WorldState::Instance(r);
    if (firearm && !straightDestroy) {
        const glm::vec3 at = weaponTip ? weaponTip->position() : glm::vec3(0);
        const glm::quat turn = weaponTip ? weaponTip->rotation() : glm::quat(1, 0, 0, 0);
        if (GameObject* flash = MakeEffect(r, gameObject().scene(), MuzzleFlash, at, turn, MUZZLE_FLASH_TIME))
            StartCoroutine(RemoveAfter(flash, MUZZLE_FLASH_TIME));
        if (state) state->NotifyShoot(origin, this);
    }
    voxel::VoxelWorld* world = WorldOf(*this);
    const float dirLength = glm::length(direction);
    if (!world || !(dirLength > 1e-6f)) return;
    direction /= dirLength;
    voxel::RayCastOptions options;
    options.minOpacity = firearm ? 5 : 0;  // shots pass leaves and glass, blows stop at them
    options.colliderMode = voxel::ColliderMode::IgnoreObject;
    options.ignore = &gameObject();
    options.hitTriggers = true;  // hit boxes are triggers, so bodies do not collide with them
    options.layerMask = static_cast<int>(~LayerBit(NetworkItem::LAYER));
    voxel::VoxelHitInfo hit;
    if (!world->RayCast(ToWorld(*world, origin + 0.5f * direction), direction, length, hit, options)) return;

    if (hit.voxelIndex < 0) {
        GameObject* struck = hit.collider.Get();
        auto* zone = struck ? struck->GetComponent<NetworkDamageTaker>() : nullptr;
        ILivingEntity* victim = zone ? zone->entity() : nullptr;
        if (!victim || victim == this || !state) return;
        state->CharacterGetDamage(zone, this, weaponDamage);
        const glm::vec3 normal = glm::length(hit.normal) > 1e-6f ? glm::normalize(hit.normal) : -direction;
        MakeEffect(r, gameObject().scene(), BloodParticles, ToScene(*world, hit.point), glm::quatLookAt(-normal, {0, 1, 0}));
        return;
    }
    voxel::Chunk* chunk = world->GetChunk(hit.chunkCoord);
    const voxel::VoxelDefinition* type = chunk ? world->content().Voxel(chunk->TypeAt(hit.voxelIndex)) : nullptr;
    if (!type) return;
    const glm::vec3 center = ToScene(*world, hit.voxelCenter);
    if (state && weaponDamage >= world->GetResistancePointsLeft(*chunk, hit.voxelIndex) && type->collectable &&
        type->renderType != voxel::RenderType::CrossedQuad)
        if (GameObject* drop = state->DropVoxel(type, center)) net::NetworkServer::For(r).Spawn(*drop);
    const glm::vec3 chunkPosition = ToScene(*world, chunk->position());
    const glm::vec3 point = ToScene(*world, hit.point);
    // The clients only show the hit; the terrain reaches them by chunk synchronisation. A host's
    // own client shares this world, so it is shown the hit here, before the edit lands.
    SendRpcToOthers(nullptr, &NetworkPlayer::RpcDamageVoxel, chunkPosition, static_cast<std::int32_t>(hit.voxelIndex), center,
                    hit.normal, point, weaponDamage);
    if (HasOwnClient(r)) DamageVoxel(chunkPosition, hit.voxelIndex, center, hit.normal, point, weaponDamage, true);
    DamageVoxel(chunkPosition, hit.voxelIndex, center, hit.normal, point, weaponDamage, false);
}

void NetworkPlayer::CmdSpawnArrow(glm::vec3 position, glm::quat rotation, std::string itemName) {
    Runtime& r = runtime();
    serverLastAttackTime = r.clock().time();
    lastUsedItemName = itemName;
    if (Arrow.empty() || !r.templates().Has(Arrow)) return;
    GameObject* arrow = r.templates().Instantiate(Arrow, gameObject().scene(), position, glm::normalize(rotation));
    if (!arrow) return;
    if (auto* flying = arrow->GetComponent<NetworkArrow>()) flying->SetOwner(*this, *this);
    net::NetworkServer::For(r).Spawn(*arrow);
}

void NetworkPlayer::CmdThrowBomb(glm::vec3 position, glm::vec3 direction, std::int32_t itemCategory, std::string itemName) {
    Runtime& r = runtime();
    serverLastAttackTime = r.clock().time() - BOMB_THROW_DELAY;
    voxel::VoxelWorld* world = WorldOf(*this);
    WorldState* state = WorldState::Instance(r);
    const auto category = static_cast<voxel::ItemCategory>(itemCategory);
    const voxel::ItemDefinition* item = world ? world->content().Item(category, itemName) : nullptr;
    if (!item || !state || (item->category != voxel::ItemCategory::Voxel && item->worldTemplate.empty())) return;
    GameObject* thrown = state->DropItem(item, position, glm::quat(1, 0, 0, 0));
    if (!thrown) return;
    lastUsedItemName = item->name;
    if (auto* dropped = thrown->GetComponent<NetworkItem>()) dropped->initialVelocity = THROW_SPEED * direction;
    if (auto* bomb = thrown->GetComponent<BombExploder>()) {
        bomb->SetOwner(*this, *this);
        bomb->isArmed = true;
        bomb->damage = item->GetInt("hitDamage", 100);
        bomb->damageRadius = item->GetInt("hitDamageRadius", 5);
        bomb->countdown = item->GetFloat("explosionDelay", 4);
    }
    net::NetworkServer::For(r).Spawn(*thrown);
    SendRpc(&NetworkPlayer::RpcPlayItemSound, itemCategory, itemName);
}

void NetworkPlayer::UsePotion(std::string itemName) {
    Runtime& r = runtime();
    // A drink keeps the hands busy longer than the item's own cooldown.
    serverLastAttackTime = r.clock().time() + POTION_EXTRA_DELAY;
    voxel::VoxelWorld* world = WorldOf(*this);
    const voxel::ItemDefinition* item = world ? world->content().Item(itemName) : nullptr;
    if (!item) return;
    const std::int64_t healed = static_cast<std::int64_t>(health.get()) + item->GetInt("healthPoints", 0);
    health = static_cast<std::int32_t>(std::min<std::int64_t>(maxHealth, healed));
}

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

void NetworkPlayer::RpcDamageVoxel(glm::vec3 chunkPosition, std::int32_t voxelIndex, glm::vec3 voxelCenter, glm::vec3 normal,
                                   glm::vec3 hitPoint, std::int32_t damage) {
    DamageVoxel(chunkPosition, voxelIndex, voxelCenter, normal, hitPoint, damage, true);
}

void NetworkPlayer::RpcPlayItemSound(std::int32_t itemCategory, std::string itemName) {
    voxel::VoxelWorld* world = WorldOf(*this);
    const voxel::ItemDefinition* item =
        world ? world->content().Item(static_cast<voxel::ItemCategory>(itemCategory), itemName) : nullptr;
    if (item && !item->useSound.empty()) PlayOnce(MakeClip(item->useSound));
}

void NetworkPlayer::RpcShowTargetLifebarIndicator(Transform* target, float multiplier) {
    if (!target || !isLocalPlayer()) return;
    for (Component* c : target->gameObject().GetComponents<Component>())
        if (auto* entity = dynamic_cast<ILivingEntity*>(c)) {
            UpdateLifebarIndicatorValues(entity, multiplier);
            return;
        }
}

void NetworkPlayer::RpcSendTextChat(std::string text) {
    if (voxel::VoxelWorld* world = env ? env : voxel::VoxelWorld::Instance(runtime()))
        world->ShowMessage("<color=cyan>" + text + "</color>", 4, false, false);
}

}  // namespace qs::game
