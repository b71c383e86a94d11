// The creatures' and the chest's templates, built from our own box models with their tunables
// read from assets/game/creatures.json, and the spawners, chest populator and creature caps the
// "Game" scene's world object carries (assets/game/world.json).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

namespace qs {
class GameObject;
class Runtime;
}  // namespace qs

namespace qs::game {

namespace CreatureTemplates {
inline constexpr const char* CANNIBAL = "Cannibal";
inline constexpr const char* SKELETON = "Skeleton";
inline constexpr const char* ALLIGATOR = "Alligator";
inline constexpr const char* PANTHER = "Panther";
inline constexpr const char* CRAB = "Crab";
inline constexpr const char* PIRANHA = "Piranha";
inline constexpr const char* PIG = "Pig";
inline constexpr const char* PARROT = "Parrot";
inline constexpr const char* CHEST = "Chest";
inline constexpr std::uint32_t ASSET_ID_BASE = 0x51500300;  // + 1 .. 8 in the order above, chest + 16
inline constexpr std::uint32_t CHEST_ASSET_ID = ASSET_ID_BASE + 16;
// A creature's solid body, on which its dead body rests; players, items and projectiles pass it.
inline constexpr int BODY_LAYER = 11;
// Creatures' hit boxes, apart from the players' so that a humanoid's sight line finds players.
inline constexpr int HIT_BOX_LAYER = 12;
}  // namespace CreatureTemplates

// Registers the eight creature kinds and the chest (called by RegisterGameContent).
void RegisterCreatureTemplates(Runtime& runtime);

// Puts the spawners, the chest populator and the creature caps of `world` (the tunables of the
// world object) on the scene's world object, next to its world state.
void AddCreatureSpawners(GameObject& worldObject, const nlohmann::json& world);

}  // namespace qs::game
