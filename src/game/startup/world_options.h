// The world options a player sets in the lobby (and an operator in server.config or on the
// command line): how many cannibals, birds and wild animals the spawners make, and the island's
// size. Stated once here, with their ranges, for the lobby's sliders, the settings file and the
// preferences the world state and the spawners read.
#pragma once

#include <array>
#include <string_view>

namespace qs::game {

struct WorldOption {
    std::string_view preference;  // preference key (float), as the spawners and the world state read it
    std::string_view fileKey;     // key in server.config (matched without regard to case)
    std::string_view option;      // command-line option, without its dashes
    float minValue, maxValue;     // whole numbers in between
    float defaultValue;           // when the preference is missing
};

// Creature amounts stay below 2.5, so the periodic spawners' interval stays positive; the world
// state maps only the island sizes 0, 1 and 2.
inline constexpr std::array<WorldOption, 4> WORLD_OPTIONS{{
    {"Cannibal", "cannibalsAmount", "cannibals", 0, 2, 1},
    {"Bird", "birdsAmount", "birds", 0, 2, 1},
    {"WildAnimal", "wildLifeAmount", "wildlife", 0, 2, 1},
    {"IslandSize", "islandSize", "island-size", 0, 2, 1},
}};

enum class WorldOptionIndex { Cannibals = 0, Birds = 1, Wildlife = 2, IslandSize = 3 };

inline constexpr const WorldOption& WorldOptionOf(WorldOptionIndex i) { return WORLD_OPTIONS[static_cast<int>(i)]; }

}  // namespace qs::game
