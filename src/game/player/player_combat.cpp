#include "game/player/player_combat.h"

#include "engine/animation/animator.h"
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/objects/bomb_exploder.h"
#include "game/objects/item_drops.h"
#include "game/objects/network_arrow.h"
#include "game/objects/network_effect.h"
#include "game/objects/network_item.h"
#include "game/player/network_player.h"
#include "game/world/network_damage_taker.h"
#include "game/world/world_state.h"
#include "net/network_server.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/player_inventory.h"
#include "voxel/voxel_world.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qs::game {
namespace {

constexpr int BOW_LAYER = 4;
constexpr const char* BOW_SHOT_STATE = "Bow_Attack_Shoot";
constexpr const char* ARROW_ITEM = "Arrow";

glm::dvec3 ToWorld(const voxel::VoxelWorld& world, const glm::vec3& scenePosition) {
    return glm::dvec3(scenePosition) - glm::dvec3(world.pivotOffset.x, 0, world.pivotOffset.z);
}
glm::vec3 ToScene(const voxel::VoxelWorld& world, const glm::dvec3& worldPosition) {
    return glm::vec3(worldPosition + glm::dvec3(world.pivotOffset.x, 0, world.pivotOffset.z));
}

// A turn whose forward axis points along `normal`: looking along a vertical normal needs
// another up than the vertical.
glm::quat FacingAlong(const glm::vec3& normal) {
    const glm::vec3 up = std::abs(normal.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    return glm::quatLookAt(-normal, up);
}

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

// --- the owner's side

void PlayerCombat::ExecutePrimaryAttack() {
    voxel::PlayerInventory* inventory = _player.inventory();
    if (!inventory) return;  // only the local player attacks
    const float now = static_cast<float>(_player.runtime().clock().time());
    if (now - _lastAttackTime < inventory->hitDelay) return;
    _lastAttackTime = now;
    const voxel::ItemDefinition* item = _player.currentItem();
    _lastUsedItem = item;
    const PlayerBody& body = _player.body();
    switch (_player.currentWeaponType()) {
        case WeaponType::Voxel: _player.Build(); return;
        case WeaponType::Bomb:
            body.SetTrigger("Attack");
            _player.Invoke("DelayedThrowBomb", BOMB_THROW_DELAY, [this] { DelayedThrowBomb(); });
            return;
        case WeaponType::Bow: {
            if (body.firstPerson() && body.firstPerson()->isRunning()) return;
            const voxel::ItemDefinition* ammo = Ammunition(item);
            if (!ammo || inventory->GetItemQuantity(ammo) <= 0) return;
            Animator* animator = body.animator();
            if (animator && animator->layerCount() > BOW_LAYER && animator->IsInState(BOW_LAYER, BOW_SHOT_STATE)) return;
            body.SetTrigger("Attack");
            Transform& muzzle = body.arrowDirTransform() ? *body.arrowDirTransform() : _player.transform();
            _player.SendCommand(&NetworkPlayer::CmdSpawnArrow, muzzle.position(), muzzle.rotation(), item->name);
            if (ammo == item)
                inventory->ConsumeItem();
            else
                inventory->ConsumeItem(ammo, 1);
            if (inventory->GetItemQuantity(_lastUsedItem) <= 0) _player.UnSelectItem();
            return;
        }
        default: break;
    }
    if (item && item->GetInt("healthPoints", 0) > 0) {
        _player.SendCommand(&NetworkPlayer::UsePotion, item->name);
        if (!item->useSound.empty()) body.PlayOnce(MakeClip(item->useSound));
        inventory->ConsumeItem();
        if (inventory->GetItemQuantity(_lastUsedItem) <= 0) _player.UnSelectItem();
        _lastAttackTime += POTION_EXTRA_DELAY;
        return;
    }
    body.SetTrigger("Attack");
    ExecuteEntityRaycast(false);
}

void PlayerCombat::ExecuteEntityRaycast(bool isStraightDestroy) {
    Transform* cam = _player.body().camera();
    if (!cam) return;
    const MeleeDefaults& melee = _player.config().melee;
    float length = melee.meleeRange;
    std::int32_t damage = melee.meleeBluntDamage;
    if (isStraightDestroy) {
        // The destroy button has a cooldown of its own on the server; pressing faster than it
        // would only have the server drop the extra hits.
        const double now = _player.runtime().clock().time();
        if (now - _lastDestroyTime < melee.meleeHitDelay) return;
        _lastDestroyTime = now;
    } else if (voxel::PlayerInventory* inventory = _player.inventory()) {
        length = inventory->hitRange;
        damage = static_cast<std::int32_t>(inventory->hitDamage);
    }
    _player.SendCommand(&NetworkPlayer::CmdRaycastWeapon, cam->position(), cam->forward(), length, damage, isStraightDestroy);
}

void PlayerCombat::DelayedThrowBomb() {
    const voxel::ItemDefinition* item = _player.currentItem();
    voxel::PlayerInventory* inventory = _player.inventory();
    if (!item || !inventory) return;
    const Transform* cam = _player.body().camera();
    const Transform& root = _player.transform();
    const glm::vec3 aim = cam ? cam->position() + 1000.0f * cam->forward() : root.position() + 1000.0f * root.forward();
    const Transform& hand = _player.body().rightHand() ? *_player.body().rightHand() : root;
    glm::vec3 direction = aim - hand.position();
    const float len = glm::length(direction);
    direction = len > 1e-6f ? direction / len : root.forward();
    _player.SendCommand(&NetworkPlayer::CmdThrowBomb, hand.position() + 0.5f * direction, direction,
                        static_cast<std::int32_t>(item->category), item->name);
    inventory->ConsumeItem();
    if (inventory->GetItemQuantity(_lastUsedItem) <= 0) _player.UnSelectItem();
}

void PlayerCombat::Refused(float wait) {
    const voxel::PlayerInventory* inventory = _player.inventory();
    if (!inventory || !(wait >= 0)) return;
    const float now = static_cast<float>(_player.runtime().clock().time());
    _lastAttackTime = std::max(_lastAttackTime, now + std::min(wait, 60.0f) - inventory->hitDelay);
}

const voxel::ItemDefinition* PlayerCombat::Ammunition(const voxel::ItemDefinition* inHand) const {
    // Arrows in hand are their own ammunition; the bow itself shoots the arrows carried, and is
    // never spent as if it were one.
    if (!inHand || inHand->GetString("weaponType") == ARROW_ITEM) return inHand;
    return voxel::ContentCatalogue::Of(_player.runtime()).Item(ARROW_ITEM);
}

// --- the server's side

void PlayerCombat::SetServerHandItem(const voxel::ItemDefinition* item) {
    _serverHandItem = item;
    _serverWeaponType = Weapon::GetWeaponType(item);
}

HandItemParameters PlayerCombat::ServerHandParameters(bool straightDestroy) const {
    const MeleeDefaults& melee = _player.config().melee;
    if (straightDestroy) {
        HandItemParameters p = HandItemParameters::For(nullptr, melee);
        p.weaponType = _serverWeaponType;
        return p;
    }
    return HandItemParameters::For(_serverHandItem, melee);
}

bool PlayerCombat::CooldownAllows(bool straightDestroy, double lead) const {
    const double now = _player.runtime().clock().time() - lead;
    return (straightDestroy ? _destroys : _attacks).Allows(now, ServerHandParameters(straightDestroy).hitDelay);
}

void PlayerCombat::SpendCooldown(bool straightDestroy, double lead, double extra) {
    const double now = _player.runtime().clock().time() - lead;
    (straightDestroy ? _destroys : _attacks).Spend(now, ServerHandParameters(straightDestroy).hitDelay, extra);
}

double PlayerCombat::CooldownWait(bool straightDestroy) const {
    return (straightDestroy ? _destroys : _attacks)
        .WaitFrom(_player.runtime().clock().time(), ServerHandParameters(straightDestroy).hitDelay);
}

void PlayerCombat::RememberPose() {
    const double now = _player.runtime().clock().time();
    const Pose& last = _poses[(_nextPose + POSES - 1) % POSES];
    if (now - last.time < POSE_INTERVAL) return;
    _poses[_nextPose] = {now, _player.EyePosition()};
    _nextPose = (_nextPose + 1) % POSES;
}

bool PlayerCombat::NearRecentEye(const glm::vec3& at, float reach) const {
    if (glm::distance(at, _player.EyePosition()) <= reach) return true;
    const double oldest = _player.runtime().clock().time() - static_cast<double>(POSE_INTERVAL) * POSES;
    return std::any_of(_poses.begin(), _poses.end(),
                       [&](const Pose& p) { return p.time >= oldest && glm::distance(at, p.eye) <= reach; });
}

void PlayerCombat::RaycastWeapon(glm::vec3 origin, glm::vec3 direction, float length, std::int32_t weaponDamage,
                                 bool straightDestroy) {
    Runtime& r = _player.runtime();
    const HandItemParameters allowed = ServerHandParameters(straightDestroy);
    length = std::min(length, allowed.hitRange);
    weaponDamage = std::min(weaponDamage, static_cast<std::int32_t>(allowed.hitDamage));
    SpendCooldown(straightDestroy);
    _player.lastUsedItemName = _player.currentItemName.get();
    const bool firearm = WeaponTypeExtensions::IsFirearm(_serverWeaponType);
    WorldState* state = WorldState::Instance(r);
    const PlayerConfig& config = _player.config();
    if (firearm && !straightDestroy) {
        const Transform* tip = _player.hand().weaponTip();
        const glm::vec3 at = tip ? tip->position() : glm::vec3(0);
        const glm::quat turn = tip ? tip->rotation() : glm::quat(1, 0, 0, 0);
        if (GameObject* flash = MakeEffect(r, _player.gameObject().scene(), config.MuzzleFlash, at, turn, MUZZLE_FLASH_TIME))
            _player.StartCoroutine(_player.RemoveAfter(flash, MUZZLE_FLASH_TIME));
        if (state) state->NotifyShoot(origin, &_player);
    }
    voxel::VoxelWorld* world = _player.world();
    const float dirLength = glm::length(direction);
    if (!world || !(dirLength > 1e-6f)) return;
    direction /= dirLength;
    voxel::RayCastOptions options;
    options.minOpacity = firearm ? 5 : 0;  // shots pass leaves and glass, blows stop at them
    options.colliderMode = voxel::ColliderMode::IgnoreObject;
    options.ignore = &_player.gameObject();
    options.hitTriggers = true;  // hit boxes are triggers, so bodies do not collide with them
    options.layerMask = static_cast<int>(~LayerBit(NetworkItem::LAYER));
    voxel::VoxelHitInfo hit;
    if (!world->RayCast(ToWorld(*world, origin + 0.5f * direction), direction, length, hit, options)) return;

    if (hit.voxelIndex < 0) {
        GameObject* struck = hit.collider.Get();
        auto* zone = struck ? struck->GetComponent<NetworkDamageTaker>() : nullptr;
        ILivingEntity* victim = zone ? zone->entity() : nullptr;
        if (!victim || victim == &_player || !state) return;
        state->CharacterGetDamage(zone, &_player, weaponDamage);
        const glm::vec3 normal = glm::length(hit.normal) > 1e-6f ? glm::normalize(hit.normal) : -direction;
        MakeEffect(r, _player.gameObject().scene(), config.BloodParticles, ToScene(*world, hit.point), FacingAlong(normal));
        return;
    }
    voxel::Chunk* chunk = world->GetChunk(hit.chunkCoord);
    const voxel::VoxelDefinition* type = chunk ? world->content().Voxel(chunk->TypeAt(hit.voxelIndex)) : nullptr;
    if (!type) return;
    const glm::vec3 center = ToScene(*world, hit.voxelCenter);
    if (weaponDamage >= world->GetResistancePointsLeft(*chunk, hit.voxelIndex) && type->collectable &&
        type->renderType != voxel::RenderType::CrossedQuad)
        if (GameObject* drop = ItemDrops::Of(r).DropVoxel(type, center)) net::NetworkServer::For(r).Spawn(*drop);
    const glm::vec3 chunkPosition = ToScene(*world, chunk->position());
    const glm::vec3 point = ToScene(*world, hit.point);
    // The clients only show the hit; the terrain reaches them by chunk synchronisation. A host's
    // own client shares this world, so it is shown the hit here, before the edit lands.
    _player.SendRpcToOthers(nullptr, &NetworkPlayer::RpcDamageVoxel, chunkPosition, static_cast<std::int32_t>(hit.voxelIndex),
                            center, hit.normal, point, weaponDamage);
    if (!_player.NoOwnClient()) _player.DamageVoxel(chunkPosition, hit.voxelIndex, center, hit.normal, point, weaponDamage, true);
    _player.DamageVoxel(chunkPosition, hit.voxelIndex, center, hit.normal, point, weaponDamage, false);
}

void PlayerCombat::SpawnArrow(const glm::vec3& position, const glm::quat& rotation, const std::string& itemName) {
    Runtime& r = _player.runtime();
    SpendCooldown(false);
    _player.serverInventory().Take(Ammunition(_serverHandItem), 1);
    _player.lastUsedItemName = itemName;
    const std::string& templ = _player.config().Arrow;
    if (templ.empty() || !r.templates().Has(templ)) return;
    GameObject* arrow = r.templates().Instantiate(templ, _player.gameObject().scene(), position, glm::normalize(rotation));
    if (!arrow) return;
    if (auto* flying = arrow->GetComponent<NetworkArrow>()) flying->SetOwner(_player, _player);
    net::NetworkServer::For(r).Spawn(*arrow);
}

void PlayerCombat::ThrowBomb(const glm::vec3& position, const glm::vec3& direction, const voxel::ItemDefinition& item) {
    Runtime& r = _player.runtime();
    // The throw leaves the hand a moment after the press the cooldown counts from.
    SpendCooldown(false, BOMB_THROW_DELAY);
    _player.serverInventory().Take(&item, 1);
    GameObject* thrown = ItemDrops::Of(r).DropItem(&item, position, glm::quat(1, 0, 0, 0));
    if (!thrown) return;
    _player.lastUsedItemName = item.name;
    if (auto* dropped = thrown->GetComponent<NetworkItem>()) dropped->initialVelocity = NetworkPlayer::THROW_SPEED * direction;
    if (auto* bomb = thrown->GetComponent<BombExploder>()) {
        bomb->SetOwner(_player, _player);
        bomb->isArmed = true;
        bomb->damage = item.GetInt("hitDamage", 100);
        bomb->damageRadius = item.GetInt("hitDamageRadius", 5);
        bomb->countdown = item.GetFloat("explosionDelay", 4);
    }
    net::NetworkServer::For(r).Spawn(*thrown);
    _player.SendRpc(&NetworkPlayer::RpcPlayItemSound, static_cast<std::int32_t>(item.category), item.name);
}

void PlayerCombat::DrinkPotion(const voxel::ItemDefinition& potion) {
    // A drink keeps the hands busy longer than the item's own cooldown.
    SpendCooldown(false, 0, POTION_EXTRA_DELAY);
    _player.serverInventory().Take(&potion, 1);
    _player.vitals().Heal(potion.GetInt("healthPoints", 0));
}

}  // namespace qs::game
