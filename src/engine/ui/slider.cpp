/*
 * Keeps a value within its range and mirrors it into the anchors of the fill and handle
 * rectangles. Changes pass through Set, which clamps, stores, redraws and then notifies. Pointer
 * input is first turned into a fraction from 0 to 1 along the drag area and reaches Set by way of
 * SetNormalizedValue.
 */
#include "engine/ui/slider.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

namespace qs::ui {

// In whole-number mode the rounded value is clamped again, to the whole numbers inside the range:
// in 0.5..2.5, 2.5 rounds to 3 and comes back to 2.
float Slider::Clamp(float v) const {
    // The ends are sorted because std::clamp needs them in order, while _min may be above _max.
    float lo = std::min(_min, _max), hi = std::max(_min, _max);
    v = std::clamp(v, lo, hi);
    // A range with no whole number inside (0.2..0.7) keeps the plain clamped value.
    if (_wholeNumbers && std::ceil(lo) <= std::floor(hi)) v = std::clamp(std::round(v), std::ceil(lo), std::floor(hi));
    return v;
}

void Slider::Set(float v, bool notify) {
    if (!std::isfinite(v)) {
        runtime().log().Warning("Slider '{}': value {} ignored, it is not a finite number", gameObject().name(), v);
        return;
    }
    float clamped = Clamp(v);
    bool changed = clamped != _value;
    // Value and visuals are brought up to date before the event, so a listener sees the new state.
    _value = clamped;
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(_value);
}

void Slider::SetMinValue(float v) {
    if (!std::isfinite(v)) return;
    _min = v;
    // Setting the same value again fits it to the new range: 0.8 becomes 0.5 once the maximum is
    // 0.5.
    Set(_value, true);
}

void Slider::SetMaxValue(float v) {
    if (!std::isfinite(v)) return;
    _max = v;
    Set(_value, true);
}

void Slider::SetWholeNumbers(bool whole) {
    _wholeNumbers = whole;
    Set(_value, true);
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero. A reversed one works: 8 in 10..0 gives -2 / -10 = 0.2.
    if (_max == _min) return 0;
    return std::clamp((_value - _min) / (_max - _min), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float n) {
    if (!std::isfinite(n)) return;
    SetValue(_min + (_max - _min) * std::clamp(n, 0.0f, 1.0f));
}

// At 0.3 the fill spans 0 to 0.3 and the handle sits at 0.3; in a reversed direction they become
// 0.7 to 1 and 0.7. The other axis stays fully stretched.
void Slider::UpdateVisuals() {
    float n = normalizedValue();
    bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    bool reverse = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    int axis = vertical ? 1 : 0;
    if (RectTransform* fill = fillRect.Get()) {
        glm::vec2 mn(0.0f), mx(1.0f);
        if (reverse)
            mn[axis] = 1 - n;
        else
            mx[axis] = n;
        fill->anchorMin = mn;
        fill->anchorMax = mx;
    }
    if (RectTransform* handle = handleRect.Get()) {
        glm::vec2 mn(0.0f), mx(1.0f);
        mn[axis] = mx[axis] = reverse ? 1 - n : n;
        handle->anchorMin = mn;
        handle->anchorMax = mx;
    }
}

void Slider::UpdateDrag(const PointerEventData& e) {
    RectTransform* area = nullptr;
    if (RectTransform* handle = handleRect.Get()) area = handle->parentRect();
    if (!area) area = GetComponent<RectTransform>();
    if (!area) return;
    Rect r = area->rect();
    glm::vec2 local = area->ScreenToLocal(e.position);
    bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    int axis = vertical ? 1 : 0;
    float span = r.size()[axis];
    // An area without extent gives no fraction to compute, so the value is left alone.
    if (span <= 0) return;
    float n = std::clamp((local[axis] - r.min[axis]) / span, 0.0f, 1.0f);
    // Going right to left, a press at 0.8 of the width means 0.2.
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) n = 1 - n;
    SetNormalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (e.button == PointerButton::Left && IsInteractable()) UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
    if (e.button == PointerButton::Left && IsInteractable()) UpdateDrag(e);
}

}  // namespace qs::ui
