/*
 * Turns an item into a weapon type, and a weapon type into the animation id for the hand. Blocks
 * are settled by category alone; other items go by their "weaponType" text, looked up in one
 * constant table. Both steps fall back to None, so a missing item or unknown name is no error.
 */
#include "game/player/weapon.h"

#include "voxel/item_definition.h"

namespace qs::game {

const std::map<std::string, WeaponType, std::less<>>& Weapon::weaponNames() {
    // An immutable table, made once on first use.
    static const std::map<std::string, WeaponType, std::less<>> names = {
        {"None", WeaponType::None},
        {"Arrow", WeaponType::Bow},
        {"Bow", WeaponType::Bow},
        {"Pistol", WeaponType::Pistol},
        {"Musket", WeaponType::Musket},
        {"Musket_Blade", WeaponType::MusketBlade},
        {"Bone", WeaponType::Bone},
        {"Fork", WeaponType::Fork},
        {"Sword_Curved", WeaponType::SwordCurved},
        {"Sword_Straight", WeaponType::SwordStraight},
        {"Voxel", WeaponType::Voxel},
        {"Bomb", WeaponType::Bomb},
    };
    return names;
}

WeaponType Weapon::GetWeaponType(const voxel::ItemDefinition* item) {
    if (!item) return WeaponType::None;
    // Tested before the text, so a "weaponType" set on a block has no effect.
    if (item->category == voxel::ItemCategory::Voxel) return WeaponType::Voxel;
    return GetWeaponType(item->GetString("weaponType"));
}

WeaponType Weapon::GetWeaponType(std::string_view weaponTypeName) {
    if (weaponTypeName.empty()) return WeaponType::None;
    const auto& names = weaponNames();
    // The table's std::less<> lets find compare a string_view directly, without building a
    // std::string.
    auto it = names.find(weaponTypeName);
    return it == names.end() ? WeaponType::None : it->second;
}

WeaponAnimationId Weapon::GetWeaponAnimationId(WeaponType type) {
    switch (type) {
        case WeaponType::Bow: return WeaponAnimationId::Bow;
        case WeaponType::Pistol: return WeaponAnimationId::Pistol;
        // "Musket_Blade" becomes MusketBlade, which shares the Musket animation.
        case WeaponType::Musket:
        case WeaponType::MusketBlade: return WeaponAnimationId::Musket;
        case WeaponType::Bone:
        case WeaponType::Fork:
        case WeaponType::SwordCurved:
        case WeaponType::SwordStraight: return WeaponAnimationId::OneHand;
        // None, Voxel and Bomb end up here.
        default: return WeaponAnimationId::None;
    }
}

}  // namespace qs::game
