// Preference keys of the terrain options.
#pragma once

namespace qs::game::TerrainKeyword {

inline constexpr const char* ISLAND_SIZE = "IslandSize";

}  // namespace qs::game::TerrainKeyword
