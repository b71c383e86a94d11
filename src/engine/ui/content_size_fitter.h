// Sizes its object's rectangle to what it holds: the preferred size of the Text on it (a console
// log growing inside a scroll view) or of the GridLayoutGroup on it (a list of server entries).
#pragma once

#include "engine/component.h"
#include "engine/ui/layout_controller.h"

namespace qs::ui {

class ContentSizeFitter : public Component, public ILayoutController {
public:
    enum class FitMode { Unconstrained, PreferredSize };

    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void ApplyLayout() override;
};

}  // namespace qs::ui
