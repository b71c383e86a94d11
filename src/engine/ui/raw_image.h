// A texture drawn as it is (item icons, render targets), by texture name, with a UV window.
#pragma once

#include "engine/ui/graphic.h"

#include <string>

namespace qs::ui {

class RawImage : public Graphic {
public:
    std::string texture;          // empty: nothing but `color`
    Rect uvRect{{0, 0}, {1, 1}};  // part of the texture shown, in 0..1 texture coordinates
};

}  // namespace qs::ui
