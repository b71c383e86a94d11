#include "game/scenes/game_hud.h"

#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/shadow.h"
#include "engine/ui/text.h"
#include "game/hud/game_ui_canvas_controller.h"
#include "game/scenes/game_hud_parts.h"

namespace qs::game {
namespace hud_parts {

// The object is parented before its rectangle is set, as the anchors refer to that parent.
GameObject& Box(Scene& scene, const char* name, Transform& parent, const Place& at) {
    GameObject& o = scene.CreateObject(name, &parent);
    auto& rect = o.AddComponent<ui::RectTransform>();
    rect.SetAnchors(at.anchorMin, at.anchorMax, at.offsetMin, at.offsetMax);
    return o;
}

ui::Text& Label(GameObject& o, const std::string& text, float size, ui::TextAnchor alignment, ui::Color color) {
    ui::Text& t = PanelText(o, text, size, alignment, color);
    // A dark ring keeps a text over the world readable on sand, snow and sky.
    auto& ring = o.AddComponent<ui::Outline>();
    ring.effectColor = {0, 0, 0, 0.85f};
    ring.effectDistance = {1.2f, -1.2f};
    return t;
}

ui::Text& PanelText(GameObject& o, const std::string& text, float size, ui::TextAnchor alignment, ui::Color color) {
    auto& t = o.AddComponent<ui::Text>();
    t.text = text;
    t.fontSize = size;
    t.alignment = alignment;
    t.color = color;
    t.raycastTarget = false;
    return t;
}

ui::Image& Panel(GameObject& o, ui::Color color, bool takesPointer) {
    auto& image = o.AddComponent<ui::Image>();
    image.color = color;
    image.raycastTarget = takesPointer;
    return image;
}

}  // namespace hud_parts

namespace {

using namespace hud_parts;

std::string Text(Scene& scene, const char* key) { return Localization::Of(scene.runtime()).Get(key); }

void BuildTargetLifebar(Scene& scene, Transform& canvas) {
    // Top centre: the target's name over its bar, the headshot label under it.
    GameObject& indicator = Box(scene, "LifebarIndicator", canvas, {{0.5f, 1}, {0.5f, 1}, {-130, -92}, {130, -12}});
    Label(Box(scene, "TargetName", indicator.transform(), {{0, 0.6f}, {1, 1}}), "", 18, ui::TextAnchor::MiddleCenter);
    GameObject& bar = Box(scene, "Lifebar", indicator.transform(), {{0, 0.32f}, {1, 0.58f}});
    Panel(bar, {0, 0, 0, 0.6f});
    // Scaled along x about its left edge as the target's health falls.
    GameObject& amount = Box(scene, "LifebarAmount", bar.transform(), {{0, 0}, {1, 1}, {2, 2}, {-2, -2}});
    amount.GetComponent<ui::RectTransform>()->pivot = {0, 0.5f};
    Panel(amount, {0.85f, 0.1f, 0.1f, 1});
    GameObject& headshot = Box(scene, "Headshot", indicator.transform(), {{0, 0}, {1, 0.3f}});
    Label(headshot, Text(scene, "hud_headshot"), 16, ui::TextAnchor::MiddleCenter, {1, 0.85f, 0.2f, 1});
    headshot.SetActive(false);
    indicator.SetActive(false);
}

// The player's own values at the corners: name top left, health and score bottom left.
void BuildPlayerValues(Scene& scene, Transform& canvas) {
    Label(Box(scene, "PlayerName", canvas, {{0, 1}, {0, 1}, {16, -44}, {360, -12}}), "", 20, ui::TextAnchor::MiddleLeft);
    GameObject& health = Box(scene, "Health", canvas, {{0, 0}, {0, 0}, {16, 16}, {216, 56}});
    Panel(health, {0, 0, 0, 0.45f});
    Label(Box(scene, "HealthLabel", health.transform(), {{0, 0}, {0.5f, 1}, {10, 0}, {0, 0}}), Text(scene, "hud_health"), 18,
          ui::TextAnchor::MiddleLeft, {0.85f, 0.85f, 0.85f, 1});
    Label(Box(scene, "HealthAmount", health.transform(), {{0.5f, 0}, {1, 1}, {0, 0}, {-10, 0}}), "", 24,
          ui::TextAnchor::MiddleRight);
    health.SetActive(false);
    GameObject& score = Box(scene, "Score", canvas, {{0, 0}, {0, 0}, {16, 64}, {216, 96}});
    Panel(score, {0, 0, 0, 0.45f});
    // The player keeps the text before the colon and writes its score after it.
    Label(Box(scene, "ScoreText", score.transform(), {{0, 0}, {1, 1}, {10, 0}, {-10, 0}}), Text(scene, "hud_score") + ":0", 20,
          ui::TextAnchor::MiddleLeft, {1, 0.92f, 0.5f, 1})
        .gameObject()
        .SetActive(false);
    // Like the health, shown once there is a player whose score it is.
    score.SetActive(false);
    GameObject& board = Box(scene, "TopPlayers", canvas, {{1, 1}, {1, 1}, {-300, -300}, {-16, -40}});
    Label(board, "", 18, ui::TextAnchor::UpperRight);
    board.SetActive(false);
}

// A dark window with a text that grows downward in a clipped scroll view, the newest line at the
// bottom: the console's log and the debug window's readout.
GameObject& TextWindow(Scene& scene, const char* name, const char* textName, Transform& canvas, const Place& at) {
    GameObject& window = Box(scene, name, canvas, at);
    Panel(window, {0, 0, 0, 0.6f}, true);
    GameObject& view = Box(scene, "Scroll View", window.transform(), {{0, 0}, {1, 1}, {8, 6}, {-8, -6}});
    auto& scroll = view.AddComponent<ui::ScrollRect>();
    scroll.horizontal = false;
    scroll.scrollSensitivity = 24;
    GameObject& viewport = Box(scene, "Viewport", view.transform(), {{0, 0}, {1, 1}});
    viewport.AddComponent<ui::RectMask2D>();
    GameObject& content = Box(scene, textName, viewport.transform(), {{0, 1}, {1, 1}});
    auto* rect = content.GetComponent<ui::RectTransform>();
    rect->pivot = {0.5f, 1};
    // On the window's own dark background: no ring needed, and a full log draws once, not five times.
    ui::Text& text = PanelText(content, "", 16, ui::TextAnchor::LowerLeft);
    text.wrapLines = true;
    content.AddComponent<ui::ContentSizeFitter>().verticalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
    scroll.viewport = viewport.GetComponent<ui::RectTransform>();
    scroll.content = rect;
    window.SetActive(false);
    return window;
}

// The status line under the console: a message alone while the console is closed, the input
// line while it is open.
void BuildStatus(Scene& scene, Transform& canvas) {
    GameObject& status = Box(scene, "Status", canvas, {{0, 1}, {0, 1}, {16, -448}, {496, -408}});
    Panel(status, {0, 0, 0, 0.4f});
    Label(Box(scene, "StatusText", status.transform(), {{0, 0}, {1, 1}, {10, 0}, {-10, 0}}), "", 18, ui::TextAnchor::MiddleLeft);
    GameObject& line = Box(scene, "InputField", status.transform(), {{0, 0}, {1, 1}, {10, 0}, {-10, 0}});
    Panel(line, {1, 1, 1, 0.08f}, true);
    auto& field = line.AddComponent<ui::InputField>();
    field.SetCharacterLimit(static_cast<int>(GameUICanvasController::MAX_LINE_LENGTH));
    ui::Text& typed = PanelText(Box(scene, "Text", line.transform(), {{0, 0}, {1, 1}, {4, 0}, {-4, 0}}), "", 18,
                                ui::TextAnchor::MiddleLeft);
    ui::Text& hint = PanelText(Box(scene, "Placeholder", line.transform(), {{0, 0}, {1, 1}, {4, 0}, {-4, 0}}),
                               Text(scene, "hud_console_placeholder"), 18, ui::TextAnchor::MiddleLeft, {1, 1, 1, 0.4f});
    field.textComponent = &typed;
    field.placeholder = &hint;
    line.SetActive(false);
    status.SetActive(false);
}

// Top right, above the board: the frame counter's shadow text with the front text on it.
void BuildFrameCounter(Scene& scene, Transform& canvas) {
    GameObject& shadow = Box(scene, "FPSShadow", canvas, {{1, 1}, {1, 1}, {-86, -34}, {-14, -8}});
    ui::Text& back = Label(shadow, "", 20, ui::TextAnchor::MiddleRight, {0, 0, 0, 0.8f});
    back.gameObject().GetComponent<ui::Outline>()->SetEnabled(false);
    Label(Box(scene, "FPSText", shadow.transform(), {{0, 0}, {1, 1}, {-1.5f, 1.5f}, {-1.5f, 1.5f}}), "", 20,
          ui::TextAnchor::MiddleRight, {0, 1, 0, 1})
        .gameObject()
        .GetComponent<ui::Outline>()
        ->SetEnabled(false);
    shadow.SetActive(false);
}

// The middle of the screen while the world loads: a caption over a progress bar.
void BuildInitPanel(Scene& scene, Transform& canvas) {
    GameObject& panel = Box(scene, "InitPanel", canvas, {{0.5f, 0.5f}, {0.5f, 0.5f}, {-260, -50}, {260, 50}});
    Panel(panel, {0, 0, 0, 0.55f});
    Label(Box(scene, "StatusText", panel.transform(), {{0, 0.45f}, {1, 1}, {12, 0}, {-12, -6}}), "", 22, ui::TextAnchor::MiddleCenter);
    GameObject& box = Box(scene, "Box", panel.transform(), {{0, 0}, {1, 0.45f}, {16, 12}, {-16, -6}});
    Panel(box, {1, 1, 1, 0.25f});
    GameObject& progress = Box(scene, "Progress", box.transform(), {{0, 0}, {1, 1}, {2, 2}, {-2, -2}});
    progress.GetComponent<ui::RectTransform>()->pivot = {0, 0.5f};
    Panel(progress, {0.3f, 0.85f, 0.4f, 1});
    progress.transform().SetLocalScale({0, 1, 1});
    panel.SetActive(false);
}

}  // namespace

GameObject& BuildGameHud(Scene& scene) {
    if (!scene.runtime().scenes().FindObjectOfType<ui::EventSystem>())
        scene.CreateObject("EventSystem").AddComponent<ui::EventSystem>();

    GameObject& root = scene.CreateObject(GameHud::CANVAS);
    root.AddComponent<ui::RectTransform>();
    root.AddComponent<ui::Canvas>();
    auto& scaler = root.AddComponent<ui::CanvasScaler>();
    // The whole reference area stays in view on any window: a wide phone gets more room at the
    // sides, a tall one above and below, and nothing anchored to a corner overlaps.
    scaler.uiScaleMode = ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = {GameHud::REFERENCE_WIDTH, GameHud::REFERENCE_HEIGHT};
    scaler.screenMatchMode = ui::CanvasScaler::ScreenMatchMode::Expand;
    root.AddComponent<ui::GraphicRaycaster>();
    Transform& canvas = root.transform();

    // The full-screen flash of a hit or a heal; the local player switches it on.
    GameObject& flash = Box(scene, "DamageIndicator", canvas, {{0, 0}, {1, 1}});
    Panel(flash, {1, 1, 1, 0});
    flash.SetActive(false);

    BuildPlayerValues(scene, canvas);
    BuildTargetLifebar(scene, canvas);
    BuildFrameCounter(scene, canvas);
    // Left of the target's life bar at the top centre, whatever the window's width.
    TextWindow(scene, "Console", "ConsoleText", canvas, {{0, 1}, {0, 1}, {16, -404}, {496, -56}});
    BuildStatus(scene, canvas);
    // Narrow enough to keep right of the inventory panel when both are open.
    TextWindow(scene, "Debug", "DebugText", canvas, {{1, 1}, {1, 1}, {-400, -560}, {-16, -316}});
    // Over the card of the item in hand, right of where the inventory panel opens.
    GameObject& building = Box(scene, "BuildMode", canvas, {{1, 0}, {1, 0}, {-380, 90}, {-16, 118}});
    Label(building, Text(scene, "hud_build_mode"), 18, ui::TextAnchor::MiddleRight, {1, 0.75f, 0.3f, 1});
    building.SetActive(false);
    InventoryWidgets inventory = BuildInventoryWidgets(scene, canvas);
    BuildInitPanel(scene, canvas);

    // Last, so that the pieces it looks up are all there when the world hands it its start.
    auto& hud = root.AddComponent<GameUICanvasController>();
    inventory.ConfigurePanel(hud.Inventory);
    hud.SelectedItem = inventory.card;
    return root;
}

}  // namespace qs::game
