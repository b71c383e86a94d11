// The weapon vocabulary shared by players and armed creatures: weapon types, the animation set
// each one uses, and the mapping from an item's "weaponType" property to its type.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace qs::voxel {
struct ItemDefinition;
}

namespace qs::game {

enum class WeaponType : std::int32_t {
    None = 0,
    Bow = 10,
    Pistol = 20,
    Musket = 30,
    MusketBlade = 31,
    Bone = 40,
    Fork = 41,
    SwordCurved = 50,
    SwordStraight = 51,
    Bomb = 60,
    Voxel = 100,
};

// The value of the animator integer "Weapon".
enum class WeaponAnimationId : std::int32_t { None = 0, OneHand = 1, Pistol = 2, Musket = 3, Bow = 4 };

struct Weapon {
    // "weaponType" texts, compared exactly (letter case counts).
    static const std::map<std::string, WeaponType, std::less<>>& weaponNames();

    // No item: None; a block item: Voxel; otherwise the item's "weaponType" property.
    static WeaponType GetWeaponType(const voxel::ItemDefinition* item);
    // Empty or unknown text: None.
    static WeaponType GetWeaponType(std::string_view weaponTypeName);
    static WeaponAnimationId GetWeaponAnimationId(WeaponType type);
};

namespace WeaponTypeExtensions {
inline bool IsBow(WeaponType t) { return t == WeaponType::Bow; }
inline bool IsPistol(WeaponType t) { return t == WeaponType::Pistol; }
inline bool IsMusket(WeaponType t) { return t == WeaponType::Musket || t == WeaponType::MusketBlade; }
inline bool IsVoxel(WeaponType t) { return t == WeaponType::Voxel; }
inline bool IsFirearm(WeaponType t) { return IsPistol(t) || IsMusket(t); }
}  // namespace WeaponTypeExtensions

}  // namespace qs::game
