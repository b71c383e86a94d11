// Base of everything the UI draws (text, image, raw image): a colour, whether the pointer can hit
// it, and a tint that a widget's state transition multiplies in (highlighted, pressed, disabled).
#pragma once

#include "engine/component.h"
#include "engine/ui/color.h"
#include "engine/ui/rect.h"

namespace qs::ui {

class Canvas;
class RectTransform;

class Graphic : public Component {
public:
    Color color = colors::WHITE;
    bool raycastTarget = true;
    Color tint = colors::WHITE;  // written by Selectable transitions

    void Awake() override;
    RectTransform& rectTransform();
    // The nearest canvas above (or on) this object; null outside a canvas.
    Canvas* canvas() const;
    Rect ScreenRect();
};

}  // namespace qs::ui
