/*
 * Moves the content rectangle inside the viewport and converts between its place and a scroll
 * position from 0 to 1. Bounds brings both rectangles into the viewport's local space, and the
 * scroll and clamp arithmetic works on its result. Dragging, the wheel and the normalized setters
 * all end in MoveContent, which clamps and raises onValueChanged. ApplyLayout clamps on its own
 * and raises nothing.
 */
#include "engine/ui/scroll_rect.h"

#include "engine/game_object.h"
#include "engine/ui/rect_transform.h"

#include <cmath>

namespace qs::ui {

RectTransform* ScrollRect::View() {
    if (RectTransform* v = viewport.Get()) return v;
    return GetComponent<RectTransform>();
}

// Builds the smallest upright box around the content's corners as the viewport sees them. When it
// returns false the two outputs must not be used.
bool ScrollRect::Bounds(Rect& contentBounds, Rect& viewBounds) {
    RectTransform* c = content.Get();
    RectTransform* v = View();
    if (!c || !v) return false;
    viewBounds = v->rect();
    auto corners = c->ScreenCorners();
    contentBounds = {v->ScreenToLocal(corners[0]), v->ScreenToLocal(corners[0])};
    for (const auto& p : corners) {
        glm::vec2 l = v->ScreenToLocal(p);
        contentBounds.min = glm::min(contentBounds.min, l);
        contentBounds.max = glm::max(contentBounds.max, l);
    }
    return true;
}

glm::vec2 ScrollRect::normalizedPosition() {
    Rect cb, vb;
    glm::vec2 out(0.0f);
    if (!Bounds(cb, vb)) return out;
    for (int axis = 0; axis < 2; ++axis) {
        // For content 300 tall in a view of 100, hidden is 200; with the content's lower edge 50
        // below the view's, the position is 50 / 200 = 0.25.
        float hidden = cb.size()[axis] - vb.size()[axis];
        // Nothing is hidden here, so the division is avoided and the answer is just one end or the
        // other.
        if (hidden <= 0.0001f)
            out[axis] = vb.min[axis] > cb.min[axis] + 0.001f ? 1.0f : 0.0f;
        else
            out[axis] = (vb.min[axis] - cb.min[axis]) / hidden;
    }
    return out;
}

void ScrollRect::SetNormalizedPosition(glm::vec2 position) {
    Rect cb, vb;
    if (!Bounds(cb, vb)) return;
    glm::vec2 move(0.0f);
    for (int axis = 0; axis < 2; ++axis) {
        float hidden = cb.size()[axis] - vb.size()[axis];
        // The inverse of normalizedPosition: with 200 hidden, a view edge at 0 and position 0.25,
        // the content's edge goes to -50.
        float target = vb.min[axis] - position[axis] * hidden;  // where the content's min edge goes
        move[axis] = target - cb.min[axis];
    }
    MoveContent(content->anchoredPosition() + move);
}

// The other axis is read back and passed on, so that it stays where it is.
void ScrollRect::SetVerticalNormalizedPosition(float v) { SetNormalizedPosition({normalizedPosition().x, v}); }
void ScrollRect::SetHorizontalNormalizedPosition(float h) { SetNormalizedPosition({h, normalizedPosition().y}); }

void ScrollRect::MoveContent(glm::vec2 anchoredPosition) {
    RectTransform* c = content.Get();
    if (!c) return;
    glm::vec2 before = c->anchoredPosition();
    c->SetAnchoredPosition(anchoredPosition);
    // The wanted position has to be set before this, since ClampOffset measures the content where
    // it currently stands.
    if (movementType == MovementType::Clamped) c->SetAnchoredPosition(c->anchoredPosition() + ClampOffset());
    // Compared after clamping, so pushing against an edge that is already reached raises no event.
    if (c->anchoredPosition() != before) onValueChanged.Invoke(normalizedPosition());
}

// Returns the shift that brings the content back within its limits, zero on an axis that is
// switched off or already in place.
glm::vec2 ScrollRect::ClampOffset() {
    Rect cb, vb;
    glm::vec2 offset(0.0f);
    if (!Bounds(cb, vb)) return offset;
    RectTransform* c = content.Get();
    for (int axis = 0; axis < 2; ++axis) {
        if (axis == 0 ? !horizontal : !vertical) continue;
        float cmin = cb.min[axis], cmax = cb.max[axis];
        float csize = cmax - cmin, vsize = vb.size()[axis];
        // Content smaller than the view sits where its pivot puts it, as if it were view-sized.
        if (csize < vsize) {
            // Content of 60 in a view of 100 with pivot 1 grows by 40 at its lower edge only, so
            // it is held against the view's upper edge.
            float grow = vsize - csize;
            cmin -= grow * c->pivot[axis];
            cmax += grow * (1 - c->pivot[axis]);
        }
        if (cmin > vb.min[axis])
            offset[axis] = vb.min[axis] - cmin;
        else if (cmax < vb.max[axis])
            offset[axis] = vb.max[axis] - cmax;
    }
    return offset;
}

void ScrollRect::ApplyLayout() {
    RectTransform* c = content.Get();
    // A drag is left alone here, as MoveContent already clamps each of its steps.
    if (!c || _dragging || movementType != MovementType::Clamped) return;
    glm::vec2 offset = ClampOffset();
    if (offset != glm::vec2(0.0f)) c->SetAnchoredPosition(c->anchoredPosition() + offset);
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    RectTransform* v = View();
    if (e.button != PointerButton::Left || !v || !content) return;
    // From the press point, so the content stays under the finger across the drag threshold.
    _pointerStart = v->ScreenToLocal(e.pressPosition);
    _contentStart = content->anchoredPosition();
    _dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    RectTransform* v = View();
    if (!_dragging || e.button != PointerButton::Left || !v || !content) return;
    glm::vec2 delta = v->ScreenToLocal(e.position) - _pointerStart;
    glm::vec2 target = _contentStart + delta;
    glm::vec2 now = content->anchoredPosition();
    // A locked axis keeps its present position, whatever the pointer does.
    if (!horizontal) target.x = now.x;
    if (!vertical) target.y = now.y;
    MoveContent(target);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button == PointerButton::Left) _dragging = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    glm::vec2 delta = e.scrollDelta;
    delta.y *= -1;  // wheel up shows what is above: the content moves down
    if (vertical && !horizontal) {
        // The larger component wins, so a sideways wheel also moves a vertical list: (3, -1)
        // becomes (0, 3).
        if (std::abs(delta.x) > std::abs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::abs(delta.y) > std::abs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    if (content) MoveContent(content->anchoredPosition() + delta * scrollSensitivity);
}

}  // namespace qs::ui
