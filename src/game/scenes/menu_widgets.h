// The pieces the lobby and the in-game menus are built of, in one look: dark translucent panels
// with a gold rim, wooden buttons with a cream caption, sliders with a value label, text fields,
// all laid out by anchors on a canvas scaled from 1280x720. Every caption is a localisation key
// (shown through LocalizedText, so a language switch changes it at once).
#pragma once

#include "engine/ui/color.h"
#include "engine/ui/rect.h"

#include <glm/vec2.hpp>

#include <functional>
#include <string>

namespace qs {
class GameObject;
class Scene;
class Transform;
}  // namespace qs
namespace qs::ui {
class Button;
class Image;
class InputField;
class Slider;
class Text;
}  // namespace qs::ui

namespace qs::game::menu {

namespace style {
inline constexpr ui::Color PANEL{0.05f, 0.07f, 0.12f, 0.82f};
inline constexpr ui::Color RIM{0.93f, 0.74f, 0.28f, 0.9f};
inline constexpr ui::Color BUTTON{0.46f, 0.29f, 0.13f, 1};
inline constexpr ui::Color CAPTION{1, 0.96f, 0.86f, 1};
inline constexpr ui::Color GOLD{0.98f, 0.8f, 0.3f, 1};
inline constexpr ui::Color SOFT{0.82f, 0.82f, 0.78f, 1};
inline constexpr ui::Color FIELD{0.96f, 0.93f, 0.85f, 1};
inline constexpr ui::Color INK{0.1f, 0.08f, 0.06f, 1};
inline constexpr ui::Color SHADE{0, 0, 0, 0.55f};
inline constexpr float BUTTON_HEIGHT = 48;
inline constexpr float GAP = 10;
}  // namespace style

// Where a rectangle sits in its parent: anchors (fractions of the parent) and offsets from them.
struct Place {
    glm::vec2 anchorMin{0, 0}, anchorMax{1, 1};
    glm::vec2 offsetMin{0, 0}, offsetMax{0, 0};  // canvas units
    static Place Fill() { return {}; }
    // A box of `size` whose top-left corner is `fromTopLeft` below and right of the parent's.
    static Place TopLeft(glm::vec2 fromTopLeft, glm::vec2 size);
    // A box of `size` centred on the parent's centre, moved by `offset`.
    static Place Centre(glm::vec2 size, glm::vec2 offset = {0, 0});
};

// A root canvas (1280x720 reference, matched by height) with a raycaster; `sortingOrder` puts
// it above or below others.
GameObject& Canvas(Scene& scene, const char* name, int sortingOrder = 0);
GameObject& Box(Scene& scene, const std::string& name, Transform& parent, const Place& at);
// A panel: a rimmed dark rectangle that takes the pointer (clicks on it do not reach the game).
GameObject& Panel(Scene& scene, const std::string& name, Transform& parent, const Place& at);
ui::Image& Fill(GameObject& o, ui::Color color, bool takesPointer = false);
// A rim of `width` canvas units round the inside of `o`, in four strips over whatever fills it.
void Rim(Scene& scene, GameObject& o, ui::Color color, float width);
// A label; with `localised`, `text` is a key of the localisation table.
ui::Text& Label(Scene& scene, const std::string& name, Transform& parent, const Place& at, const std::string& text,
                float size, ui::TextAnchor alignment = ui::TextAnchor::MiddleCenter, ui::Color color = style::CAPTION,
                bool localised = true);
// A button with a caption key; `onClick` runs on a click, Enter or Press; `onHover` when the
// pointer enters it.
ui::Button& Button(Scene& scene, const std::string& name, Transform& parent, const Place& at, const std::string& key,
                   std::function<void()> onClick, std::function<void()> onHover = {});
// A whole-number slider from `min` to `max` with its caption key and a label naming its value
// (the key `valueKeyPrefix` followed by the number: "option_size_2").
ui::Slider& Slider(Scene& scene, const std::string& name, Transform& parent, const Place& at, const std::string& key,
                   float min, float max, const std::string& valueKeyPrefix);
// A one-line text field with a placeholder key; `password` masks what is typed.
ui::InputField& Field(Scene& scene, const std::string& name, Transform& parent, const Place& at,
                      const std::string& placeholderKey, bool password = false, int characterLimit = 64);
// Buttons of a column, top to bottom from `top`: the place of the `index`-th.
Place ColumnRow(int index, float top = 70, float height = style::BUTTON_HEIGHT);

}  // namespace qs::game::menu
