// The building blocks of the HUD canvas (game_hud.cpp and game_hud_inventory.cpp): an anchored
// box, an outlined label, a plain panel, and the inventory's widgets as they are handed to the
// HUD's controller.
#pragma once

#include "engine/object.h"
#include "engine/ui/color.h"
#include "engine/ui/rect.h"

#include <glm/vec2.hpp>

#include <string>

namespace qs {
class GameObject;
class Scene;
class Transform;
}  // namespace qs
namespace qs::ui {
class Image;
class RectTransform;
class Text;
}  // namespace qs::ui

namespace qs::game {

class InventoryUI;
class SelectedItemUI;

namespace hud_parts {

struct Place {
    glm::vec2 anchorMin, anchorMax;
    glm::vec2 offsetMin{0, 0}, offsetMax{0, 0};  // canvas units beyond the anchors
};

GameObject& Box(Scene& scene, const char* name, Transform& parent, const Place& at);
// A text that does not take the pointer, ringed in dark so it reads on any background.
ui::Text& Label(GameObject& o, const std::string& text, float size, ui::TextAnchor alignment,
                ui::Color color = {1, 1, 1, 1});
// The same without the ring, for a text on a dark panel of its own.
ui::Text& PanelText(GameObject& o, const std::string& text, float size, ui::TextAnchor alignment,
                    ui::Color color = {1, 1, 1, 1});
ui::Image& Panel(GameObject& o, ui::Color color, bool takesPointer = false);

}  // namespace hud_parts

// The quick bar, the card of the item in hand and the inventory panel, built into the canvas.
struct InventoryWidgets {
    Handle<GameObject> quickBar, panel, title, slots;
    Handle<ui::Text> titleText;
    Handle<SelectedItemUI> card;
    // Hands the panel's pieces and its layout to the HUD's inventory panel.
    void ConfigurePanel(InventoryUI& inventory) const;
};
InventoryWidgets BuildInventoryWidgets(Scene& scene, Transform& canvas);

}  // namespace qs::game
