/*
 * Places the active children of an object in a grid of equal cells. CellCounts decides how many
 * columns and rows there are, from the constraint or from the space available; PreferredSize turns
 * that into the size the grid would like, and ApplyLayout into child positions. All three count
 * children through LaidOutChildren, so inactive or destroyed ones leave no gap.
 */
#include "engine/ui/grid_layout_group.h"

#include "engine/game_object.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace qs::ui {
namespace {

std::vector<RectTransform*> LaidOutChildren(GameObject& go) {
    std::vector<RectTransform*> out;
    for (Transform* child : go.transform().children())
        if (child->gameObject().activeSelf() && !child->gameObject().isDestroyed())
            if (auto* rt = child->gameObject().GetComponent<RectTransform>()) out.push_back(rt);
    return out;
}

// Rounds up, so a partly filled line counts as a whole one: 7 children in lines of 3 give (7 + 3 -
// 1) / 3 = 3.
int CeilDiv(int a, int b) { return b <= 0 ? 0 : (a + b - 1) / b; }

}  // namespace

glm::ivec2 GridLayoutGroup::CellCounts() {
    auto* own = GetComponent<RectTransform>();
    int n = static_cast<int>(LaidOutChildren(gameObject()).size());
    glm::vec2 size = own ? own->rect().size() : glm::vec2(0.0f);
    int count = std::max(constraintCount, 1);
    int cx = 1, cy = 1;
    if (constraint == Constraint::FixedColumnCount) {
        cx = count;
        cy = std::max(1, CeilDiv(n, cx));
    } else if (constraint == Constraint::FixedRowCount) {
        cy = count;
        cx = std::max(1, CeilDiv(n, cy));
    } else {
        auto fit = [](float available, float cell, float gap) {
            if (cell + gap <= 0) return INT_MAX;
            // n cells need only n - 1 gaps, hence the one gap added to the available space: 320
            // with cells of 100 and gaps of 10 gives 330 / 110 = 3. The 0.001 keeps rounding error
            // from losing a cell that fits exactly.
            return std::max(1, static_cast<int>(std::floor((available + gap + 0.001f) / (cell + gap))));
        };
        cx = fit(size.x - padding.left - padding.right, cellSize.x, spacing.x);
        cy = fit(size.y - padding.top - padding.bottom, cellSize.y, spacing.y);
    }
    return {cx, cy};
}

glm::vec2 GridLayoutGroup::PreferredSize() {
    int n = static_cast<int>(LaidOutChildren(gameObject()).size());
    glm::ivec2 cells = CellCounts();
    int columns = n == 0 ? 0 : std::min(cells.x, n);
    if (constraint == Constraint::FixedRowCount) columns = cells.x;
    // Rows follow from the children actually present: 7 children in 3 columns need 3 rows, which
    // at cell height 100 and gap 10 makes 320 plus padding. A fixed row count overrides this and
    // counts its empty rows too.
    int rows = columns == 0 ? 0 : CeilDiv(n, columns);
    if (constraint == Constraint::FixedRowCount) rows = cells.y;
    auto extent = [](int count, float cell, float gap) { return count <= 0 ? 0.0f : count * cell + (count - 1) * gap; };
    return {padding.left + padding.right + extent(columns, cellSize.x, spacing.x),
            padding.top + padding.bottom + extent(rows, cellSize.y, spacing.y)};
}

void GridLayoutGroup::ApplyLayout() {
    auto* own = GetComponent<RectTransform>();
    if (!own) return;
    auto children = LaidOutChildren(gameObject());
    int n = static_cast<int>(children.size());
    if (n == 0) return;
    glm::ivec2 cells = CellCounts();
    bool horizontal = startAxis == Axis::Horizontal;
    int perMainAxis = horizontal ? cells.x : cells.y;
    int actualX, actualY;
    if (horizontal) {
        actualX = std::clamp(cells.x, 1, n);
        actualY = std::clamp(cells.y, 1, std::max(1, CeilDiv(n, perMainAxis)));
    } else {
        actualY = std::clamp(cells.y, 1, n);
        actualX = std::clamp(cells.x, 1, std::max(1, CeilDiv(n, perMainAxis)));
    }
    glm::vec2 required(actualX * cellSize.x + (actualX - 1) * spacing.x, actualY * cellSize.y + (actualY - 1) * spacing.y);
    glm::vec2 size = own->rect().size();
    // The remainder by 3 picks the horizontal share of the free space and the quotient the
    // vertical one: value 5 gives 2 * 0.5 = 1, flush right, and 1 * 0.5, halfway down.
    int align = static_cast<int>(childAlignment);
    // Offsets run right from the left edge and down from the top edge, after the padding.
    float startX = padding.left + (size.x - required.x - padding.left - padding.right) * ((align % 3) * 0.5f);
    float startY = padding.top + (size.y - required.y - padding.top - padding.bottom) * ((align / 3) * 0.5f);
    bool fromRight = startCorner == Corner::UpperRight || startCorner == Corner::LowerRight;
    bool fromBottom = startCorner == Corner::LowerLeft || startCorner == Corner::LowerRight;
    for (int i = 0; i < n; ++i) {
        // The main axis fills first: with 3 per line along the horizontal axis, child 5 lands at x
        // = 2, y = 1. Starting from the right in 3 columns mirrors that x to 0.
        int x = horizontal ? i % perMainAxis : i / perMainAxis;
        int y = horizontal ? i / perMainAxis : i % perMainAxis;
        if (fromRight) x = actualX - 1 - x;
        if (fromBottom) y = actualY - 1 - y;
        RectTransform& child = *children[static_cast<std::size_t>(i)];
        float left = startX + (cellSize.x + spacing.x) * x;
        float top = startY + (cellSize.y + spacing.y) * y;
        // With both anchors on the parent's top left corner, sizeDelta is the full size and y
        // counts negative downwards. The position is that of the pivot: top 110, height 100 and
        // pivot 0.5 give y = -160.
        child.anchorMin = child.anchorMax = {0, 1};
        child.sizeDelta = cellSize;
        child.SetAnchoredPosition({left + cellSize.x * child.pivot.x, -top - cellSize.y * (1 - child.pivot.y)});
    }
}

}  // namespace qs::ui
