// What the item in hand means for the attacks and the pose: hit range, damage, cooldown, the
// animation set and the extra spine rotation.
#pragma once

#include "game/player/weapon.h"

#include <glm/vec3.hpp>

namespace qs::voxel {
struct ItemDefinition;
}

namespace qs::game {

struct MeleeDefaults {
    float meleeRange = 3;        // metres
    int meleeBluntDamage = 20;
    float meleeHitDelay = 0.5f;  // seconds
};

struct HandItemParameters {
    static constexpr float BLOCK_HIT_RANGE = 3;  // metres a block in hand reaches, whatever the melee range

    float hitRange = 0;   // metres
    int hitDamage = 0;
    float hitDelay = 0;   // seconds between attacks
    WeaponAnimationId animation = WeaponAnimationId::None;
    glm::vec3 spineAdjustment{0, -90, -90};  // degrees
    WeaponType weaponType = WeaponType::None;

    // `item` null means nothing in hand.
    static HandItemParameters For(const voxel::ItemDefinition* item, const MeleeDefaults& melee);
};

}  // namespace qs::game
