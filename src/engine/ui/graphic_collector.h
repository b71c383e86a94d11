// Walks every canvas of a runtime once and lists its visible graphics back to front, with their
// screen rectangles, colours faded by canvas groups and clip rectangles of masks. The client
// draws this list; the event system hit-tests the same list, so what the player sees on top is
// what the pointer hits.
#pragma once

#include "engine/ui/color.h"
#include "engine/ui/rect.h"

#include <vector>

namespace qs {
class Runtime;
}

namespace qs::ui {

class Graphic;

struct DrawItem {
    Graphic* graphic = nullptr;
    Rect rect;                   // screen pixels
    Color color;                 // graphic colour × tint, alpha × canvas groups
    Rect clip;                   // screen pixels; meaningful when `clipped`
    bool clipped = false;
    bool raycastable = false;    // a raycast target under an enabled raycaster, groups allowing
    int sortingOrder = 0;
};

class GraphicCollector {
public:
    // Lays out every root canvas, then lists their graphics, back to front.
    static std::vector<DrawItem> Collect(Runtime& runtime);
};

}  // namespace qs::ui
