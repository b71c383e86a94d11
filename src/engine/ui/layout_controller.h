// Components that place the rectangles of their children (grid layouts) or their content (scroll
// views). The canvas calls them top-down during its layout pass, after the component's own
// rectangle is in place and before the children's rectangles are read.
#pragma once

namespace qs::ui {

class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void ApplyLayout() = 0;
};

}  // namespace qs::ui
