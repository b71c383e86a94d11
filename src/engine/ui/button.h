// A push button: a left click or Enter while selected raises onClick, when interactable.
#pragma once

#include "engine/event.h"
#include "engine/ui/selectable.h"

namespace qs::ui {

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    Event<> onClick;

    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit() override { Press(); }
    // Clicks from code (bound menu actions, tests); does nothing while not interactable.
    void Press();
};

}  // namespace qs::ui
