// A scroll view: a content rectangle moved inside a viewport by dragging or by the wheel. With
// clamped movement the content never leaves the viewport uncovered; normalized positions run
// from 0 (left, bottom) to 1 (right, top), so a console stays at its newest line with vertical 0.
#pragma once

#include "engine/component.h"
#include "engine/event.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/layout_controller.h"
#include "engine/ui/rect.h"

#include <glm/vec2.hpp>

namespace qs::ui {

class RectTransform;

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler,
                   public ILayoutController {
public:
    enum class MovementType { Unrestricted, Clamped };

    Handle<RectTransform> content;   // a child of the viewport
    Handle<RectTransform> viewport;  // this object's own rectangle when not set
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Clamped;
    float scrollSensitivity = 1;  // canvas units per wheel step
    Event<glm::vec2> onValueChanged;

    glm::vec2 normalizedPosition();
    void SetNormalizedPosition(glm::vec2 position);
    float verticalNormalizedPosition() { return normalizedPosition().y; }
    void SetVerticalNormalizedPosition(float v);
    float horizontalNormalizedPosition() { return normalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float v);

    void OnInitializePotentialDrag(PointerEventData&) override {}
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;
    void ApplyLayout() override;

private:
    RectTransform* View();
    // Content bounds and view bounds, both in the viewport's own space.
    bool Bounds(Rect& contentBounds, Rect& viewBounds);
    void MoveContent(glm::vec2 anchoredPosition);
    glm::vec2 ClampOffset();

    glm::vec2 _pointerStart{0.0f};
    glm::vec2 _contentStart{0.0f};
    bool _dragging = false;
};

}  // namespace qs::ui
