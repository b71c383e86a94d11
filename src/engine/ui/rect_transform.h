// The rectangle of a UI object, placed relative to its parent's rectangle by anchors (fractions
// of the parent, from its bottom-left corner), a pivot (fraction of its own size) and offsets.
// The object's Transform stays the truth for position: the anchored position is kept in step
// with the transform's local position, so moving the transform (a slide, a drag) moves the
// rectangle, and resizing the parent keeps the anchored position.
#pragma once

#include "engine/component.h"
#include "engine/ui/rect.h"

#include <glm/vec2.hpp>

#include <array>

namespace qs::ui {

class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 sizeDelta{100.0f};  // size beyond the anchors' span, in the parent's units

    // Offset of the pivot from the anchors' reference point, in the parent's units.
    glm::vec2 anchoredPosition();
    void SetAnchoredPosition(glm::vec2 position);
    // Lower-left and upper-right corners relative to the lower-left and upper-right anchors.
    glm::vec2 offsetMin();
    glm::vec2 offsetMax();
    void SetOffsetMin(glm::vec2 offset);
    void SetOffsetMax(glm::vec2 offset);
    // Stretches between two anchor points with the given corner offsets (the common layout call).
    void SetAnchors(glm::vec2 min, glm::vec2 max, glm::vec2 offsetMin = {}, glm::vec2 offsetMax = {});

    // The rectangle in its own space (origin at the pivot).
    Rect rect() const;
    // The rectangle on the screen, in pixels (bounds of the four corners).
    Rect ScreenRect();
    std::array<glm::vec2, 4> ScreenCorners();  // bottom-left, top-left, top-right, bottom-right
    bool ContainsScreenPoint(glm::vec2 screen) { return ScreenRect().Contains(screen); }
    // A screen point in this rectangle's own space (origin at the pivot).
    glm::vec2 ScreenToLocal(glm::vec2 screen);

    RectTransform* parentRect() const;
    // Brings this object's transform, and its ancestors', in line with the anchors.
    void SyncChain();
    // Brings this object's transform in line with its anchors (the parent is assumed in line).
    void Sync();

private:
    glm::vec2 ParentSize() const;
    glm::vec2 AnchorReference() const;

    glm::vec2 _anchoredPosition{0.0f};
    glm::vec2 _syncedLocal{0.0f};  // the transform's local position as last written here
};

}  // namespace qs::ui
