// A runtime with a screen, an overlay canvas (with a raycaster) and an event system, plus helpers
// that place boxes in screen pixels, for tests of the UI model.
#pragma once

#include "engine/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "support/runtime_fixture.h"

#include <string>

namespace qs::test {

struct UiScene {
    explicit UiScene(int width = 800, int height = 600) {
        rt->Static<ui::Screen>() = {width, height};
        canvasObject = &rt->scenes().Active().CreateObject("Canvas");
        canvas = &canvasObject->AddComponent<ui::Canvas>();
        canvasObject->AddComponent<ui::GraphicRaycaster>();
        events = &rt->scenes().Active().CreateObject("EventSystem").AddComponent<ui::EventSystem>();
    }

    // An object whose rectangle is `size` with its lower-left corner at `lowerLeft` of its parent's
    // lower-left corner (the canvas when no parent is given), in canvas units.
    GameObject& Box(const std::string& name, glm::vec2 lowerLeft, glm::vec2 size, GameObject* parent = nullptr) {
        GameObject& go = rt->scenes().Active().CreateObject(name, &(parent ? parent : canvasObject)->transform());
        auto& r = go.AddComponent<ui::RectTransform>();
        r.anchorMin = r.anchorMax = r.pivot = {0, 0};
        r.sizeDelta = size;
        r.SetAnchoredPosition(lowerLeft);
        return go;
    }
    // A box with an image (a raycast target).
    GameObject& ImageBox(const std::string& name, glm::vec2 lowerLeft, glm::vec2 size, GameObject* parent = nullptr) {
        GameObject& go = Box(name, lowerLeft, size, parent);
        go.AddComponent<ui::Image>();
        return go;
    }

    // A click of the mouse's left button at one point.
    void Click(glm::vec2 at) {
        events->PointerDown(ui::PointerEventData::MOUSE, at);
        events->PointerUp(ui::PointerEventData::MOUSE, at);
    }

    TestRuntime rt;
    GameObject* canvasObject = nullptr;
    ui::Canvas* canvas = nullptr;
    ui::EventSystem* events = nullptr;
};

}  // namespace qs::test
