// The in-game menus' canvas of the "Game" scene: the pause menu, the respawn menu (with the
// free-respawn count) and the game-over menu, wired to IngameMenu and DeathScreen.
#pragma once

namespace qs {
class GameObject;
class Scene;
}  // namespace qs

namespace qs::game {

namespace GameMenus {
inline constexpr const char* CANVAS = "GameMenuCanvas";
inline constexpr int SORTING_ORDER = 20;  // above the HUD, below an advertisement
}  // namespace GameMenus

GameObject& BuildGameMenus(Scene& scene);

}  // namespace qs::game
