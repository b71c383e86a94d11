/*
 * Gives each drawable component a rectangle to be placed by and looks up its canvas and screen
 * area.
 */
#include "engine/ui/graphic.h"

#include "engine/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace qs::ui {

void Graphic::Awake() {
    if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

// Adds a missing RectTransform on demand, so callers need no null check.
RectTransform& Graphic::rectTransform() {
    auto* rt = GetComponent<RectTransform>();
    if (!rt) rt = &gameObject().AddComponent<RectTransform>();
    return *rt;
}

Canvas* Graphic::canvas() const { return gameObject().GetComponentInParent<Canvas>(); }

Rect Graphic::ScreenRect() { return rectTransform().ScreenRect(); }

}  // namespace qs::ui
