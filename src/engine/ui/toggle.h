// An on/off switch: a click or Enter flips it; its check mark graphic is shown while on.
#pragma once

#include "engine/event.h"
#include "engine/ui/selectable.h"

namespace qs::ui {

class Graphic;

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    Event<bool> onValueChanged;
    Handle<Graphic> graphic;  // the check mark

    void Start() override { UpdateGraphic(); }
    bool isOn() const { return _isOn; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit() override;

private:
    void UpdateGraphic();
    bool _isOn = true;
};

}  // namespace qs::ui
