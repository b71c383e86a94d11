// What the event system tells a handler about one pointer (the mouse, or one finger): where it is,
// what it pressed, what it drags and what lies under it.
#pragma once

#include "engine/game_object.h"
#include "engine/object.h"

#include <glm/vec2.hpp>

#include <vector>

namespace qs::ui {

enum class PointerButton { Left, Right, Middle };

// The topmost raycast-target graphic under a pointer.
struct RaycastResult {
    Handle<GameObject> gameObject;
    glm::vec2 screenPosition{0.0f};
    int sortingOrder = 0;
    int depth = 0;  // position in drawing order, higher is on top
    bool isValid() const { return static_cast<bool>(gameObject); }
};

struct PointerEventData {
    static constexpr int MOUSE = -1;  // the mouse's pointer id; fingers count from 0

    int pointerId = MOUSE;
    PointerButton button = PointerButton::Left;
    glm::vec2 position{0.0f};       // screen pixels, origin bottom-left
    glm::vec2 delta{0.0f};          // since the previous event of this pointer
    glm::vec2 pressPosition{0.0f};
    glm::vec2 scrollDelta{0.0f};
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    Handle<GameObject> pointerEnter;     // innermost object the pointer is over
    Handle<GameObject> pointerPress;     // the object that took the press (and may get the click)
    Handle<GameObject> rawPointerPress;  // what was hit at press time, handler or not
    Handle<GameObject> pointerDrag;      // the object being dragged
    std::vector<Handle<GameObject>> hovered;  // pointerEnter and every ancestor that got an enter
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;   // a handler may clear it in OnInitializePotentialDrag
    int clickCount = 0;

    bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
};

}  // namespace qs::ui
