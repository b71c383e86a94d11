#include "game/scenes/menu_widgets.h"

#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/localized_text.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

#include <cmath>

namespace qs::game::menu {

Place Place::TopLeft(glm::vec2 fromTopLeft, glm::vec2 size) {
    return {{0, 1}, {0, 1}, {fromTopLeft.x, -fromTopLeft.y - size.y}, {fromTopLeft.x + size.x, -fromTopLeft.y}};
}

Place Place::Centre(glm::vec2 size, glm::vec2 offset) {
    return {{0.5f, 0.5f}, {0.5f, 0.5f}, offset - size * 0.5f, offset + size * 0.5f};
}

Place ColumnRow(int index, float top, float height) {
    const float y = top + static_cast<float>(index) * (height + style::GAP);
    return {{0, 1}, {1, 1}, {20, -y - height}, {-20, -y}};
}

GameObject& Canvas(Scene& scene, const char* name, int sortingOrder) {
    GameObject& root = scene.CreateObject(name);
    root.AddComponent<ui::RectTransform>();
    root.AddComponent<ui::Canvas>().sortingOrder = sortingOrder;
    auto& scaler = root.AddComponent<ui::CanvasScaler>();
    scaler.uiScaleMode = ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = {1280, 720};
    scaler.matchWidthOrHeight = 1;
    root.AddComponent<ui::GraphicRaycaster>();
    return root;
}

GameObject& Box(Scene& scene, const std::string& name, Transform& parent, const Place& at) {
    GameObject& o = scene.CreateObject(name, &parent);
    o.AddComponent<ui::RectTransform>().SetAnchors(at.anchorMin, at.anchorMax, at.offsetMin, at.offsetMax);
    return o;
}

ui::Image& Fill(GameObject& o, ui::Color color, bool takesPointer) {
    auto& image = o.AddComponent<ui::Image>();
    image.color = color;
    image.raycastTarget = takesPointer;
    return image;
}

void Rim(Scene& scene, GameObject& o, ui::Color color, float width) {
    Transform& t = o.transform();
    Fill(Box(scene, "RimTop", t, {{0, 1}, {1, 1}, {0, -width}, {0, 0}}), color);
    Fill(Box(scene, "RimBottom", t, {{0, 0}, {1, 0}, {0, 0}, {0, width}}), color);
    Fill(Box(scene, "RimLeft", t, {{0, 0}, {0, 1}, {0, width}, {width, -width}}), color);
    Fill(Box(scene, "RimRight", t, {{1, 0}, {1, 1}, {-width, width}, {0, -width}}), color);
}

GameObject& Panel(Scene& scene, const std::string& name, Transform& parent, const Place& at) {
    GameObject& panel = Box(scene, name, parent, at);
    Fill(panel, style::PANEL, true);
    Rim(scene, panel, style::RIM, 2);
    return panel;
}

ui::Text& Label(Scene& scene, const std::string& name, Transform& parent, const Place& at, const std::string& text,
                float size, ui::TextAnchor alignment, ui::Color color, bool localised) {
    GameObject& o = Box(scene, name, parent, at);
    auto& t = o.AddComponent<ui::Text>();
    t.fontSize = size;
    t.alignment = alignment;
    t.color = color;
    t.raycastTarget = false;
    if (localised && !text.empty()) {
        o.AddComponent<ui::LocalizedText>().key = text;
        t.text = Localization::Of(scene.runtime()).Get(text);
    } else {
        t.text = text;
    }
    return t;
}

ui::Button& Button(Scene& scene, const std::string& name, Transform& parent, const Place& at, const std::string& key,
                   std::function<void()> onClick, std::function<void()> onHover) {
    GameObject& o = Box(scene, name, parent, at);
    auto& faceImage = Fill(o, style::BUTTON, true);
    Rim(scene, o, style::RIM, 2);
    auto& button = o.AddComponent<ui::Button>();
    button.targetGraphic = &faceImage;
    button.colors.highlightedColor = {1.35f, 1.25f, 1.1f, 1};
    button.colors.selectedColor = {1.3f, 1.2f, 1.05f, 1};
    button.colors.pressedColor = {0.75f, 0.7f, 0.65f, 1};
    button.colors.disabledColor = {0.55f, 0.55f, 0.55f, 0.7f};
    Label(scene, "Caption", o.transform(), Place::Fill(), key, 22);
    if (onClick) button.onClick.Subscribe(std::move(onClick));
    if (onHover) {
        // The hover sound: the button's pointer-enter goes through its Selectable.
        struct Hover final : Component, ui::IPointerEnterHandler {
            std::function<void()> call;
            void OnPointerEnter(ui::PointerEventData&) override {
                if (call) call();
            }
        };
        o.AddComponent<Hover>().call = std::move(onHover);
    }
    return button;
}

ui::Slider& Slider(Scene& scene, const std::string& name, Transform& parent, const Place& at, const std::string& key,
                   float min, float max, const std::string& valueKeyPrefix) {
    GameObject& row = Box(scene, name, parent, at);
    Label(scene, "Caption", row.transform(), {{0, 0}, {0.42f, 1}}, key, 20, ui::TextAnchor::MiddleLeft);
    ui::Text& value = Label(scene, "Value", row.transform(), {{0.78f, 0}, {1, 1}}, "", 20, ui::TextAnchor::MiddleRight,
                            style::GOLD, false);
    GameObject& track = Box(scene, "Track", row.transform(), {{0.44f, 0.5f}, {0.76f, 0.5f}, {0, -14}, {0, 14}});
    Fill(track, style::SHADE, true);
    GameObject& fillArea = Box(scene, "Fill Area", track.transform(), {{0, 0}, {1, 1}, {0, 8}, {0, -8}});
    GameObject& fill = Box(scene, "Fill", fillArea.transform(), Place::Fill());
    Fill(fill, style::GOLD);
    GameObject& handleArea = Box(scene, "Handle Slide Area", track.transform(), Place::Fill());
    GameObject& handle = Box(scene, "Handle", handleArea.transform(), {{0, 0}, {0, 1}, {-9, -2}, {9, 2}});
    auto& knob = Fill(handle, style::CAPTION);
    auto& slider = track.AddComponent<ui::Slider>();
    slider.targetGraphic = &knob;
    slider.fillRect = fill.GetComponent<ui::RectTransform>();
    slider.handleRect = handle.GetComponent<ui::RectTransform>();
    slider.SetMinValue(min);
    slider.SetMaxValue(max);
    slider.SetWholeNumbers(true);
    Runtime& r = scene.runtime();
    Handle<ui::Text> shown(&value);
    auto show = [&r, shown, valueKeyPrefix](float v) {
        if (ui::Text* t = shown.Get())
            t->text = Localization::Of(r).Get(valueKeyPrefix + std::to_string(static_cast<int>(std::lround(v))));
    };
    slider.onValueChanged.Subscribe(show);
    show(slider.value());
    return slider;
}

ui::InputField& Field(Scene& scene, const std::string& name, Transform& parent, const Place& at,
                      const std::string& placeholderKey, bool password, int characterLimit) {
    GameObject& o = Box(scene, name, parent, at);
    auto& back = Fill(o, style::FIELD, true);
    auto& field = o.AddComponent<ui::InputField>();
    field.targetGraphic = &back;
    field.colors.highlightedColor = {0.97f, 0.97f, 1, 1};
    field.colors.selectedColor = {1, 1, 0.92f, 1};
    ui::Text& text = Label(scene, "Text", o.transform(), {{0, 0}, {1, 1}, {10, 0}, {-10, 0}}, "", 22,
                           ui::TextAnchor::MiddleLeft, style::INK, false);
    text.supportRichText = false;  // what a player types is shown as typed
    ui::Text& hint = Label(scene, "Placeholder", o.transform(), {{0, 0}, {1, 1}, {10, 0}, {-10, 0}}, placeholderKey, 20,
                           ui::TextAnchor::MiddleLeft, {0.45f, 0.42f, 0.38f, 1});
    field.textComponent = &text;
    field.placeholder = &hint;
    field.SetCharacterLimit(characterLimit);
    if (password) field.SetContentType(ui::InputField::ContentType::Password);
    return field;
}

}  // namespace qs::game::menu
