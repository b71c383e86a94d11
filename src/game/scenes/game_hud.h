// The in-game HUD canvas "GameUICanvas" of the "Game" scene, laid out by anchors for a reference
// of 1280x720 canvas units that every window shape keeps whole (a phone held either way, a
// desktop window): the screen flash, name, health and score at the corners, the top-player board
// and the frame counter top right, the target's life bar top centre, the console with its status
// line and input top left, the debug window on the right, the loading panel in the middle, the
// quick bar along the bottom with the card of the item in hand and the build-mode label beside
// it, and the inventory panel that slides up above the quick bar. Every text is outlined so it
// reads on sand, snow and sky alike. The HUD's controller (hud/) finds the pieces by name.
#pragma once

namespace qs {
class GameObject;
class Runtime;
class Scene;
}  // namespace qs

namespace qs::game {

namespace GameHud {
inline constexpr const char* CANVAS = "GameUICanvas";
inline constexpr const char* INVENTORY_SLOT = "InventorySlot";  // template of one panel slot
inline constexpr float REFERENCE_WIDTH = 1280, REFERENCE_HEIGHT = 720;
}  // namespace GameHud

// Adds the canvas to `scene`, and an event system when no loaded scene has one.
GameObject& BuildGameHud(Scene& scene);
// The template of one slot view of the inventory panel (game_hud_inventory.cpp).
void RegisterInventorySlotTemplate(Runtime& runtime);

}  // namespace qs::game
