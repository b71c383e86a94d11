// Clips the drawing and the pointer hits of everything below it to its own rectangle (the
// viewport of a scroll view).
#pragma once

#include "engine/component.h"

namespace qs::ui {

class RectMask2D : public Component {};

}  // namespace qs::ui
