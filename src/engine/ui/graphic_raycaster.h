// Lets the pointer hit the graphics of the canvas it sits on (and of nested canvases without a
// raycaster of their own). A canvas without an enabled raycaster is drawn but takes no input.
#pragma once

#include "engine/component.h"

namespace qs::ui {

class GraphicRaycaster : public Component {};

}  // namespace qs::ui
