#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

namespace qs::ui {

Image::Quad Image::DrawnQuad() const {
    Rect area{{0, 0}, {1, 1}};
    if (type == Type::Filled) {
        // Horizontal bars grow from the left edge, vertical ones from the bottom edge.
        if (fillMethod == FillMethod::Horizontal) area.max.x = _fillAmount;
        else area.max.y = _fillAmount;
    }
    return {area, {textureOffset + area.min * textureScale, textureOffset + area.max * textureScale}};
}

void Image::SetFillAmount(float amount) { _fillAmount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f); }

}  // namespace qs::ui
