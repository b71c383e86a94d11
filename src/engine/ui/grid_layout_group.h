// Places the active children of its object in a grid of equal cells (inventory slots, flag
// buttons), filling rows or columns from a chosen corner; the grid as a whole is aligned in the
// object's rectangle.
#pragma once

#include "engine/component.h"
#include "engine/ui/layout_controller.h"
#include "engine/ui/rect.h"

#include <glm/vec2.hpp>

namespace qs::ui {

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;  // canvas units
};

class GridLayoutGroup : public Component, public ILayoutController {
public:
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    enum class Axis { Horizontal, Vertical };
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    RectOffset padding;
    glm::vec2 cellSize{100, 100};  // canvas units
    glm::vec2 spacing{0, 0};       // canvas units between cells
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void ApplyLayout() override;
    // Columns and rows the current children occupy.
    glm::ivec2 CellCounts();
    // The size that holds every child with the padding (fitted content).
    glm::vec2 PreferredSize();
};

}  // namespace qs::ui
