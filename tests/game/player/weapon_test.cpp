// The item in hand decides weapon type, animation set, hit parameters and pose.
#include "game/player/hand_item_parameters.h"
#include "game/player/weapon.h"
#include "voxel/item_definition.h"

#include <gtest/gtest.h>

namespace qs::game {
namespace {

// Checks how an item becomes fighting values. Weapon turns the weaponType text into a type and the
// type into an animation set, and HandItemParameters::For gathers range, damage, delay, animation
// and spine angles for the item in hand. Item builds the definitions directly, so no runtime is
// needed. An argument left empty adds no property, which lets a test tell a missing number from a
// given one.
voxel::ItemDefinition Item(voxel::ItemCategory category, std::string weaponType, std::string range = "",
                           std::string damage = "", std::string delay = "") {
    voxel::ItemDefinition d;
    d.name = "item";
    d.category = category;
    if (!weaponType.empty()) d.properties["weaponType"] = weaponType;
    if (!range.empty()) d.properties["hitRange"] = range;
    if (!damage.empty()) d.properties["hitDamage"] = damage;
    if (!delay.empty()) d.properties["hitDelay"] = delay;
    return d;
}

// The match is exact and case-sensitive: "Bow" is known, while "bow" falls to None just as the
// unknown "Cannon" does. "Arrow" and "Bow" share one type, so the type alone does not tell which
// text the item carried.
TEST(Weapon, TypeByWeaponTypeText) {
    const std::vector<std::pair<std::string, WeaponType>> cases = {
        {"Arrow", WeaponType::Bow},         {"Bow", WeaponType::Bow},
        {"Pistol", WeaponType::Pistol},     {"Musket", WeaponType::Musket},
        {"Musket_Blade", WeaponType::MusketBlade}, {"Bone", WeaponType::Bone},
        {"Fork", WeaponType::Fork},         {"Sword_Curved", WeaponType::SwordCurved},
        {"Sword_Straight", WeaponType::SwordStraight}, {"Bomb", WeaponType::Bomb},
        {"Voxel", WeaponType::Voxel},       {"None", WeaponType::None},
        {"bow", WeaponType::None},          {"PISTOL", WeaponType::None},
        {"", WeaponType::None},             {"Cannon", WeaponType::None},
    };
    for (const auto& [text, type] : cases) EXPECT_EQ(Weapon::GetWeaponType(text), type) << '"' << text << '"';
}

TEST(Weapon, ItemsWithoutATypeAndBlocks) {
    // The cast names the overload that takes an item, not the one that takes text. No item gives
    // None rather than a crash.
    EXPECT_EQ(Weapon::GetWeaponType(static_cast<const voxel::ItemDefinition*>(nullptr)), WeaponType::None);
    // The category is decided before the text: "Pistol" on a block still gives Voxel.
    auto block = Item(voxel::ItemCategory::Voxel, "Pistol");
    EXPECT_EQ(Weapon::GetWeaponType(&block), WeaponType::Voxel) << "a block is a block whatever it says";
    // Here the weaponType key is absent from the properties, a different case from the empty text
    // in the test above.
    auto plain = Item(voxel::ItemCategory::General, "");
    EXPECT_EQ(Weapon::GetWeaponType(&plain), WeaponType::None);
}

TEST(Weapon, AnimationSets) {
    const std::vector<std::pair<WeaponType, WeaponAnimationId>> cases = {
        {WeaponType::Bow, WeaponAnimationId::Bow},        {WeaponType::Pistol, WeaponAnimationId::Pistol},
        {WeaponType::Musket, WeaponAnimationId::Musket},  {WeaponType::MusketBlade, WeaponAnimationId::Musket},
        {WeaponType::Bone, WeaponAnimationId::OneHand},   {WeaponType::Fork, WeaponAnimationId::OneHand},
        {WeaponType::SwordCurved, WeaponAnimationId::OneHand}, {WeaponType::SwordStraight, WeaponAnimationId::OneHand},
        {WeaponType::Bomb, WeaponAnimationId::None},      {WeaponType::Voxel, WeaponAnimationId::None},
        {WeaponType::None, WeaponAnimationId::None},
    };
    // The type is printed as a number because a scoped enum has no stream output of its own.
    for (const auto& [type, anim] : cases)
        EXPECT_EQ(Weapon::GetWeaponAnimationId(type), anim) << static_cast<int>(type);
    EXPECT_TRUE(WeaponTypeExtensions::IsMusket(WeaponType::MusketBlade));
    EXPECT_TRUE(WeaponTypeExtensions::IsFirearm(WeaponType::Pistol));
    // A bow has its own animation set but does not count as a firearm.
    EXPECT_FALSE(WeaponTypeExtensions::IsFirearm(WeaponType::Bow));
}

TEST(HandItemParameters, RowsByItemInHand) {
    // Range 3, damage 20 and delay 0.5, the values expected for an empty hand or a block. They
    // differ from the numbers written on the items below, so a row shows which source was used.
    const MeleeDefaults melee{3, 20, 0.5f};
    struct Case {
        const char* what;
        voxel::ItemDefinition item;
        // True stands for an empty hand: For then gets null and the row's item is not used.
        bool empty;
        float range;
        int damage;
        float delay;
        WeaponAnimationId anim;
        glm::vec3 spine;
    };
    // An empty hand and blocks take the melee defaults, so a block marked 9, 99, 9 still gives 3,
    // 20, 0.5. Other items use their own numbers even when their type is unknown: "sword_curved"
    // keeps 2, 7, 0.4 with no animation set. A number missing from such an item becomes 0, not the
    // default, as the bomb shows.
    const std::vector<Case> cases = {
        {"nothing", {}, true, 3, 20, 0.5f, WeaponAnimationId::None, {0, -90, -90}},
        {"block ignores its own numbers", Item(voxel::ItemCategory::Voxel, "", "9", "99", "9"), false, 3, 20, 0.5f,
         WeaponAnimationId::None, {0, -90, -90}},
        {"Voxel text", Item(voxel::ItemCategory::General, "Voxel", "9", "99", "9"), false, 3, 20, 0.5f,
         WeaponAnimationId::None, {0, -90, -90}},
        {"bow", Item(voxel::ItemCategory::Model, "Arrow", "40", "35", "1.2"), false, 40, 35, 1.2f,
         WeaponAnimationId::Bow, {5, -30, -90}},
        {"pistol", Item(voxel::ItemCategory::Model, "Pistol", "30", "60", "1"), false, 30, 60, 1, WeaponAnimationId::Pistol,
         {0, -65, -70}},
        {"musket blade", Item(voxel::ItemCategory::Model, "Musket_Blade", "50", "90", "2"), false, 50, 90, 2,
         WeaponAnimationId::Musket, {0, -45, -90}},
        {"sword", Item(voxel::ItemCategory::Model, "Sword_Curved", "3.5", "45", "0.6"), false, 3.5f, 45, 0.6f,
         WeaponAnimationId::OneHand, {0, -90, -90}},
        {"wrong case is a plain hit with its own numbers", Item(voxel::ItemCategory::Model, "sword_curved", "2", "7", "0.4"),
         false, 2, 7, 0.4f, WeaponAnimationId::None, {0, -90, -90}},
        {"no numbers give zeros", Item(voxel::ItemCategory::Model, "Bomb"), false, 0, 0, 0, WeaponAnimationId::None,
         {0, -90, -90}},
    };
    for (const auto& c : cases) {
        auto p = HandItemParameters::For(c.empty ? nullptr : &c.item, melee);
        EXPECT_FLOAT_EQ(p.hitRange, c.range) << c.what;
        EXPECT_EQ(p.hitDamage, c.damage) << c.what;
        EXPECT_FLOAT_EQ(p.hitDelay, c.delay) << c.what;
        EXPECT_EQ(p.animation, c.anim) << c.what;
        EXPECT_EQ(p.spineAdjustment, c.spine) << c.what;
    }
}

}  // namespace
}  // namespace qs::game
