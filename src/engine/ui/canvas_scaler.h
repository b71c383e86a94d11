// Decides the scale factor of the canvas on the same object: constant, or following the screen
// size relative to a reference resolution (so a layout made for 800x600 fills any screen).
#pragma once

#include "engine/component.h"
#include "engine/ui/screen.h"

#include <glm/vec2.hpp>

namespace qs::ui {

class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    enum class ScreenMatchMode {
        MatchWidthOrHeight,  // blend (in log space) between matching width and matching height
        Expand,              // the whole reference area stays visible
        Shrink               // the reference area covers the screen
    };

    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1;                       // ConstantPixelSize
    glm::vec2 referenceResolution{800, 600};     // pixels, ScaleWithScreenSize
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0;                // 0 follows the width, 1 the height

    float ScaleFor(const Screen& screen) const;
};

}  // namespace qs::ui
