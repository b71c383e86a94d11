#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>

namespace qs::ui {

void Image::SetFillAmount(float amount) { _fillAmount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f); }

}  // namespace qs::ui
