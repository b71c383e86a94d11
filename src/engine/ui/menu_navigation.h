// Keyboard use of menus: Tab (Shift+Tab back) and the Up and Down arrows step the selection
// through the interactable widgets on screen, in reading order (top to bottom, then left to
// right); Left and Right move a selected slider a step; Enter presses what is selected (the event
// system's submit). With nothing selected, the first step selects the first widget.
#pragma once

#include "engine/component.h"

namespace qs::ui {

class Selectable;

class MenuNavigation : public Component {
public:
    float sliderStep = 1;  // of a slider's range per press of an arrow (whole-number sliders step 1)

    void Update() override;
    // Selects the next (or previous) widget after the selected one; false when none is on screen.
    bool Step(bool backwards);
};

}  // namespace qs::ui
