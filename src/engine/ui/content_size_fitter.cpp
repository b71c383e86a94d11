/*
 * Works out an object's preferred size from its grid or text and writes it into sizeDelta on each
 * fitted axis, leaving the other axis alone.
 */
#include "engine/ui/content_size_fitter.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/text_metrics.h"

namespace qs::ui {

void ContentSizeFitter::ApplyLayout() {
    auto* rt = GetComponent<RectTransform>();
    if (!rt) return;
    glm::vec2 preferred;
    if (auto* grid = GetComponent<GridLayoutGroup>()) {
        preferred = grid->PreferredSize();
    } else if (auto* text = GetComponent<Text>()) {
        // Text wraps at the current width unless the width itself is fitted.
        float wrap = horizontalFit == FitMode::PreferredSize ? 0 : rt->rect().width();
        preferred = runtime().Static<TextMetrics>().Measure(*text, wrap);
    } else {
        return;
    }
    RectTransform* parent = rt->parentRect();
    // The anchors already supply this much of the size and sizeDelta only adds to it: parent width
    // 400, anchors 0 to 0.5 and a preferred width of 260 give 260 - 200 = 60.
    glm::vec2 span = parent ? parent->rect().size() * (rt->anchorMax - rt->anchorMin) : glm::vec2(0.0f);
    glm::vec2 size = rt->sizeDelta;
    if (horizontalFit == FitMode::PreferredSize) size.x = preferred.x - span.x;
    if (verticalFit == FitMode::PreferredSize) size.y = preferred.y - span.y;
    if (size == rt->sizeDelta) return;
    rt->sizeDelta = size;
    rt->Sync();
}

}  // namespace qs::ui
