#include "engine/ui/canvas_scaler.h"

#include <algorithm>
#include <cmath>

namespace qs::ui {

float CanvasScaler::ScaleFor(const Screen& screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.0f;
    // A minimised window or a bad reference must not divide the layout by zero.
    if (screen.width <= 0 || screen.height <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0)
        return 1.0f;
    float sx = static_cast<float>(screen.width) / referenceResolution.x;
    float sy = static_cast<float>(screen.height) / referenceResolution.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand: return std::min(sx, sy);
        case ScreenMatchMode::Shrink: return std::max(sx, sy);
        case ScreenMatchMode::MatchWidthOrHeight:
        default: {
            float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
            float logScale = std::log2(sx) * (1 - match) + std::log2(sy) * match;
            return std::exp2(logScale);
        }
    }
}

}  // namespace qs::ui
