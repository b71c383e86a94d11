// A sprite (by name) or a plain colour rectangle; filled images draw a fraction of themselves
// (progress and life bars).
#pragma once

#include "engine/ui/graphic.h"

#include <string>

namespace qs::ui {

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical };

    std::string sprite;  // empty: a plain rectangle in `color`
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    bool preserveAspect = false;

    float fillAmount() const { return _fillAmount; }
    void SetFillAmount(float amount);  // clamped to 0..1

private:
    float _fillAmount = 1;
};

}  // namespace qs::ui
