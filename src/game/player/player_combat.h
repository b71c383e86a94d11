// A player's attacks. The owner's client decides which attack applies, plays it and sends one
// command; the server copy decides what the command may do from its own state: the item the
// owner last put in hand (the server's hand item), what it carries, whether it lives, where its
// eye has been, and the cooldown credit (attack_credit.h), then resolves the hit.
#pragma once

#include "engine/object.h"
#include "game/player/attack_credit.h"
#include "game/player/hand_item_parameters.h"
#include "game/player/weapon.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <string>

namespace qs::voxel {
struct ItemDefinition;
}

namespace qs::game {

class NetworkPlayer;

class PlayerCombat {
public:
    static constexpr float BOMB_THROW_DELAY = 0.3f;    // seconds from the press to the throw
    static constexpr float POTION_EXTRA_DELAY = 2;     // seconds added to a drink's cooldown
    static constexpr float MAX_EYE_OFFSET = 2;         // metres a ray may start from the eye
    static constexpr float PROJECTILE_REACH = 3;       // metres from the eye an arrow or bomb starts
    static constexpr float MUZZLE_FLASH_TIME = 4;      // seconds a shot's flash lives
    static constexpr float POSE_INTERVAL = 0.05f;      // seconds between two eye positions remembered
    static constexpr std::size_t POSES = 32;           // eye positions remembered: a second and a half
    static constexpr const char* TOO_FAST = "faster than the item's cooldown";

    explicit PlayerCombat(NetworkPlayer& player) : _player(player) {}

    // --- the owner's side
    void ExecutePrimaryAttack();
    void ExecuteEntityRaycast(bool isStraightDestroy);
    void DelayedThrowBomb();
    // The server refused a press: the next one waits `wait` seconds, as the server's credit does.
    void Refused(float wait);
    float lastAttackTime() const { return _lastAttackTime; }  // seconds of game time of the last accepted press
    void SetLastAttackTime(float t) { _lastAttackTime = t; }

    // --- the server's side
    // The hand item the owner last reported (none: an empty hand). A host's own player shares
    // its object with the owner's view, which puts an item away before the server has handled
    // the attack made with it, so the server keeps its own.
    void SetServerHandItem(const voxel::ItemDefinition* item);
    const voxel::ItemDefinition* serverHandItem() const { return _serverHandItem; }
    WeaponType serverWeaponType() const { return _serverWeaponType; }
    // What the server's hand item reaches, deals and allows in time (`straightDestroy`: the
    // destroy button's own).
    HandItemParameters ServerHandParameters(bool straightDestroy) const;
    // Whether an attack now (`lead` seconds earlier, for one sent a while after its press) fits
    // the credit of the hand item's cooldown, and booking one.
    bool CooldownAllows(bool straightDestroy, double lead = 0) const;
    void SpendCooldown(bool straightDestroy, double lead = 0, double extra = 0);
    double CooldownWait(bool straightDestroy) const;
    // Every server frame: where the eye is, so a command sent from a pose the server has already
    // passed still finds it.
    void RememberPose();
    // Within `reach` metres of the eye now or at any remembered pose.
    bool NearRecentEye(const glm::vec3& at, float reach) const;

    // Command bodies; their checks are the call table's.
    void RaycastWeapon(glm::vec3 origin, glm::vec3 direction, float length, std::int32_t weaponDamage, bool straightDestroy);
    void SpawnArrow(const glm::vec3& position, const glm::quat& rotation, const std::string& itemName);
    void ThrowBomb(const glm::vec3& position, const glm::vec3& direction, const voxel::ItemDefinition& bomb);
    void DrinkPotion(const voxel::ItemDefinition& potion);
    // The item a shot from the hand item spends: the arrows themselves, or the arrows a bow shoots.
    const voxel::ItemDefinition* Ammunition(const voxel::ItemDefinition* inHand) const;

private:
    NetworkPlayer& _player;
    // Owner.
    float _lastAttackTime = 0;
    const voxel::ItemDefinition* _lastUsedItem = nullptr;
    double _lastDestroyTime = -1e9;
    // Server.
    const voxel::ItemDefinition* _serverHandItem = nullptr;
    WeaponType _serverWeaponType = WeaponType::None;
    AttackCredit _attacks, _destroys;
    struct Pose {
        double time = -1e9;
        glm::vec3 eye{0};
    };
    std::array<Pose, POSES> _poses{};
    std::size_t _nextPose = 0;
};

}  // namespace qs::game
