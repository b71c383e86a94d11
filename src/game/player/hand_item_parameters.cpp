#include "game/player/hand_item_parameters.h"

#include "voxel/item_definition.h"

namespace qs::game {

HandItemParameters HandItemParameters::For(const voxel::ItemDefinition* item, const MeleeDefaults& melee) {
    HandItemParameters p;
    if (!item) {
        p.hitRange = melee.meleeRange;
        p.hitDamage = melee.meleeBluntDamage;
        p.hitDelay = melee.meleeHitDelay;
        return p;
    }
    p.weaponType = Weapon::GetWeaponType(item);
    if (p.weaponType == WeaponType::Voxel) {
        // Every block hits the same, whatever the block's own properties say.
        p.hitRange = BLOCK_HIT_RANGE;
        p.hitDamage = melee.meleeBluntDamage;
        p.hitDelay = melee.meleeHitDelay;
        return p;
    }
    p.hitRange = item->GetFloat("hitRange", 0);
    p.hitDamage = item->GetInt("hitDamage", 0);
    p.hitDelay = item->GetFloat("hitDelay", 0);
    p.animation = Weapon::GetWeaponAnimationId(p.weaponType);
    switch (p.weaponType) {
        case WeaponType::Bow: p.spineAdjustment = {5, -30, -90}; break;
        case WeaponType::Pistol: p.spineAdjustment = {0, -65, -70}; break;
        case WeaponType::Musket:
        case WeaponType::MusketBlade: p.spineAdjustment = {0, -45, -90}; break;
        default: break;
    }
    return p;
}

}  // namespace qs::game
