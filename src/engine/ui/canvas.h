// A screen-space overlay canvas: the root of a UI tree. A root canvas covers the screen (its size
// is the screen divided by the scale factor, which a CanvasScaler on the same object computes),
// so world positions under it are screen pixels. Canvases draw and take pointer input by sorting
// order, higher on top; a nested canvas joins its parent's order unless it overrides sorting.
#pragma once

#include "engine/component.h"

#include <glm/vec2.hpp>

#include <vector>

namespace qs::ui {

class Canvas : public Component {
public:
    int sortingOrder = 0;
    bool overrideSorting = false;  // nested canvases only: use own sortingOrder

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // The order this canvas's graphics are sorted by.
    int EffectiveSortingOrder() const;
    // Canvas units per screen pixel divide by this; a CanvasScaler decides it when present.
    float scaleFactor() const;
    void SetScaleFactor(float factor);
    // The root canvas's size in canvas units.
    glm::vec2 size() const;

    // Lays out the whole tree under this root canvas: screen placement, anchors, layout groups,
    // scroll clamping. Run after every frame and before pointer input and drawing.
    void UpdateLayout();
    // Places a root canvas over the screen.
    void ApplyScreen();

private:
    float _scaleFactor = 1;
};

// The enabled canvases of a runtime, in the order they were enabled (`runtime.Static<>()`).
struct CanvasRegistry {
    std::vector<Canvas*> canvases;
};

}  // namespace qs::ui
