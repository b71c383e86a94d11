/*
 * Keeps the on/off state and enables the graphic to match; clicks and submits share one guarded
 * path. Only SetIsOn notifies, on a real change and after the graphic is updated.
 */
#include "engine/ui/toggle.h"

#include "engine/ui/graphic.h"

namespace qs::ui {

void Toggle::SetIsOn(bool on) {
    if (_isOn == on) return;
    _isOn = on;
    UpdateGraphic();
    onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    _isOn = on;
    UpdateGraphic();
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button == PointerButton::Left) OnSubmit();
}

void Toggle::OnSubmit() {
    if (isActiveAndEnabled() && IsInteractable()) SetIsOn(!_isOn);
}

void Toggle::UpdateGraphic() {
    if (Graphic* g = graphic.Get()) g->SetEnabled(_isOn);
}

}  // namespace qs::ui
