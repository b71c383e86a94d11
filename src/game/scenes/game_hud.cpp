/*
 * Builds the in-game HUD as a tree of named objects under one scaled canvas. BuildGameHud sets up
 * the canvas, adds each block through the small helpers and ends with the target's life bar. The
 * helpers turn pointer hits off on each text and image they make. Blocks that depend on play start
 * inactive and their changing texts start empty or at zero, so the object names and the "Score:0"
 * format are what other code relies on.
 */
#include "game/scenes/game_hud.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace qs::game {
namespace {

// Anchors are fractions of the parent, with (0, 0) at the bottom left. Equal anchors give a fixed
// size: offsets {16, 16} and {216, 56} at one corner make a 200 by 40 box. Different anchors
// stretch with the parent, and the offsets then act as margins.
struct Place {
    glm::vec2 anchorMin, anchorMax;
    glm::vec2 offsetMin{0, 0}, offsetMax{0, 0};  // canvas units beyond the anchors
};

// The object is parented before its rectangle is set, as the anchors refer to that parent.
GameObject& Box(Scene& scene, const char* name, Transform& parent, const Place& at) {
    GameObject& o = scene.CreateObject(name, &parent);
    auto& rect = o.AddComponent<ui::RectTransform>();
    rect.SetAnchors(at.anchorMin, at.anchorMax, at.offsetMin, at.offsetMax);
    return o;
}

ui::Text& Label(GameObject& o, const char* text, float size, ui::TextAnchor alignment, ui::Color color = {1, 1, 1, 1}) {
    auto& t = o.AddComponent<ui::Text>();
    t.text = text;
    t.fontSize = size;
    t.alignment = alignment;
    t.color = color;
    t.raycastTarget = false;
    return t;
}

ui::Image& Panel(GameObject& o, ui::Color color) {
    auto& image = o.AddComponent<ui::Image>();
    image.color = color;
    image.raycastTarget = false;
    return image;
}

void BuildTargetLifebar(Scene& scene, Transform& canvas) {
    // Top centre: the target's name over its bar, the headshot label under it.
    GameObject& indicator = Box(scene, "LifebarIndicator", canvas, {{0.5f, 1}, {0.5f, 1}, {-130, -92}, {130, -12}});
    Label(Box(scene, "TargetName", indicator.transform(), {{0, 0.6f}, {1, 1}}), "", 18, ui::TextAnchor::MiddleCenter);
    // The indicator is 80 units high, so the share from 0.32 to 0.58 gives the bar about 21 units,
    // between the headshot label and the name.
    GameObject& bar = Box(scene, "Lifebar", indicator.transform(), {{0, 0.32f}, {1, 0.58f}});
    Panel(bar, {0, 0, 0, 0.6f});
    // Scaled along x about its left edge as the target's health falls.
    GameObject& amount = Box(scene, "LifebarAmount", bar.transform(), {{0, 0}, {1, 1}, {2, 2}, {-2, -2}});
    amount.GetComponent<ui::RectTransform>()->pivot = {0, 0.5f};
    Panel(amount, {0.85f, 0.1f, 0.1f, 1});
    GameObject& headshot = Box(scene, "Headshot", indicator.transform(), {{0, 0}, {1, 0.3f}});
    Label(headshot, "Headshot", 16, ui::TextAnchor::MiddleCenter, {1, 0.85f, 0.2f, 1});
    // Hidden separately from its parent, so showing the indicator does not bring up the headshot
    // label as well.
    headshot.SetActive(false);
    indicator.SetActive(false);
}

}  // namespace

GameObject& BuildGameHud(Scene& scene) {
    if (!scene.runtime().scenes().FindObjectOfType<ui::EventSystem>())
        scene.CreateObject("EventSystem").AddComponent<ui::EventSystem>();

    GameObject& root = scene.CreateObject(GameHud::CANVAS);
    root.AddComponent<ui::RectTransform>();
    root.AddComponent<ui::Canvas>();
    auto& scaler = root.AddComponent<ui::CanvasScaler>();
    scaler.uiScaleMode = ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = {1280, 720};
    // A weight of 1 matches the height alone: at 1080 pixels the scale is 1080 / 720 = 1.5
    // whatever the width, so a wide screen does not enlarge the HUD.
    scaler.matchWidthOrHeight = 1;
    root.AddComponent<ui::GraphicRaycaster>();
    Transform& canvas = root.transform();

    // The full-screen flash of a hit or a heal; the local player switches it on.
    GameObject& flash = Box(scene, "DamageIndicator", canvas, {{0, 0}, {1, 1}});
    // Starts fully transparent, so switching the object on shows nothing until a colour with some
    // alpha is set.
    Panel(flash, {1, 1, 1, 0});
    flash.SetActive(false);

    Label(Box(scene, "PlayerName", canvas, {{0, 1}, {0, 1}, {16, -44}, {360, -12}}), "", 20, ui::TextAnchor::MiddleLeft);

    GameObject& health = Box(scene, "Health", canvas, {{0, 0}, {0, 0}, {16, 16}, {216, 56}});
    Panel(health, {0, 0, 0, 0.45f});
    Label(Box(scene, "HealthLabel", health.transform(), {{0, 0}, {0.5f, 1}, {10, 0}, {0, 0}}), "Health", 18,
          ui::TextAnchor::MiddleLeft, {0.8f, 0.8f, 0.8f, 1});
    Label(Box(scene, "HealthAmount", health.transform(), {{0.5f, 0}, {1, 1}, {0, 0}, {-10, 0}}), "", 24,
          ui::TextAnchor::MiddleRight);
    health.SetActive(false);

    // Its lower edge at 64 leaves a gap of 8 above the health panel, which ends at 56. Only the
    // text inside is switched off below, not this box.
    GameObject& score = Box(scene, "Score", canvas, {{0, 0}, {0, 0}, {16, 64}, {216, 96}});
    // The player keeps the text before the colon and writes its score after it.
    Label(Box(scene, "ScoreText", score.transform(), {{0, 0}, {1, 1}, {10, 0}, {-10, 0}}), "Score:0", 20,
          ui::TextAnchor::MiddleLeft, {1, 0.92f, 0.5f, 1})
        .gameObject()
        .SetActive(false);

    // Anchored to the top right corner, so the offsets are negative: 284 wide and 228 high, 16
    // from the right and 12 from the top.
    GameObject& board = Box(scene, "TopPlayers", canvas, {{1, 1}, {1, 1}, {-300, -240}, {-16, -12}});
    Label(board, "", 18, ui::TextAnchor::UpperRight);
    board.SetActive(false);

    BuildTargetLifebar(scene, canvas);
    return root;
}

}  // namespace qs::game
