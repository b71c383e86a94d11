/*
 * Turns pointer, press and selection flags, together with interactability, into one state and
 * writes that state's colour to the target graphic's tint. The event handlers change their flag
 * first and then call UpdateVisual. Select only asks the event system; _hasSelection itself is set
 * in OnSelect.
 */
#include "engine/ui/selectable.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"

namespace qs::ui {

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() { UpdateVisual(); }

void Selectable::OnDisable() {
    _pointerInside = _pointerDown = false;
    // The event system is told only when this object holds the selection, so another object's
    // selection is not lost.
    if (auto* es = EventSystem::Current(runtime()); es && _hasSelection) es->SetSelectedGameObject(nullptr);
    _hasSelection = false;
    UpdateVisual();
}

void Selectable::SetInteractable(bool value) {
    _interactable = value;
    // Tests the combined result, not the argument, since a canvas group can keep the widget
    // disabled even when value is true.
    if (!IsInteractable() && _hasSelection)
        if (auto* es = EventSystem::Current(runtime())) es->SetSelectedGameObject(nullptr);
    UpdateVisual();
}

bool Selectable::IsInteractable() const { return _interactable && CanvasGroup::Resolve(gameObject()).interactable; }

// The order of the tests is the priority: a disabled widget shows nothing else, and a press counts
// only while the pointer is still inside.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (_pointerDown && _pointerInside) return SelectionState::Pressed;
    if (_hasSelection) return SelectionState::Selected;
    if (_pointerInside) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::Select() {
    if (auto* es = EventSystem::Current(runtime()))
        es->SetSelectedGameObject(&gameObject());
    else
        runtime().log().Warning("{} '{}': no event system to select it", TypeName(), gameObject().name());
}

void Selectable::OnPointerEnter(PointerEventData&) {
    _pointerInside = true;
    UpdateVisual();
}

void Selectable::OnPointerExit(PointerEventData&) {
    _pointerInside = false;
    UpdateVisual();
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    if (IsInteractable()) Select();
    // Recorded even when not interactable; the state stays Disabled then, because that is tested
    // first.
    _pointerDown = true;
    UpdateVisual();
}

void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != PointerButton::Left) return;
    _pointerDown = false;
    UpdateVisual();
}

void Selectable::OnSelect() {
    _hasSelection = true;
    UpdateVisual();
}

void Selectable::OnDeselect() {
    _hasSelection = false;
    UpdateVisual();
}

// LateUpdate calls this as well, which picks up changes that reach no handler here, such as a
// canvas group above being switched.
void Selectable::UpdateVisual() {
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    switch (currentSelectionState()) {
        case SelectionState::Normal: g->tint = colors.normalColor; break;
        case SelectionState::Highlighted: g->tint = colors.highlightedColor; break;
        case SelectionState::Pressed: g->tint = colors.pressedColor; break;
        case SelectionState::Selected: g->tint = colors.selectedColor; break;
        case SelectionState::Disabled: g->tint = colors.disabledColor; break;
    }
}

}  // namespace qs::ui
