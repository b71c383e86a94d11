// The in-game HUD canvas "GameUICanvas" of the "Game" scene: the screen flash, the player's name,
// health and score, the top-player board and the target's life bar with its name and headshot
// label, under the names the local player looks up at set-up. Plain looks; nothing on it takes
// the pointer, so a click in play always reaches the game.
#pragma once

namespace qs {
class GameObject;
class Scene;
}  // namespace qs

namespace qs::game {

namespace GameHud {
inline constexpr const char* CANVAS = "GameUICanvas";
}

// Adds the canvas to `scene`, and an event system when no loaded scene has one.
GameObject& BuildGameHud(Scene& scene);

}  // namespace qs::game
