// The names of the creature spawners, which are also the preference keys of the amounts the
// lobby's world options store for them.
#pragma once

namespace qs::game::SpawnerKeyword {

inline constexpr const char* CANNIBALS = "Cannibal";
inline constexpr const char* BIRDS = "Bird";
inline constexpr const char* WILDLIFE = "WildAnimal";

}  // namespace qs::game::SpawnerKeyword
