// Names of the game's scenes.
#pragma once

namespace qs::game::SceneKeyword {

inline constexpr const char* LOBBY = "Lobby";
inline constexpr const char* GAME = "Game";
inline constexpr const char* BED_WARS = "BedWars";

}  // namespace qs::game::SceneKeyword
