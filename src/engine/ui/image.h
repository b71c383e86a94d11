// A sprite (by name) or a plain colour rectangle, tinted by its colour; filled images draw a
// fraction of themselves (progress and life bars); a texture offset and scale pick the part of the
// sprite shown, as a material's tiling does (a drifting background).
#pragma once

#include "engine/ui/graphic.h"

#include <glm/vec2.hpp>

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
    // The point at fraction p of the rectangle (0..1 from its lower-left corner) shows the sprite
    // at texture coordinate textureOffset + p * textureScale (y up). Beyond 0..1 the sprite repeats.
    glm::vec2 textureOffset{0.0f};
    glm::vec2 textureScale{1.0f};

    float fillAmount() const { return _fillAmount; }
    void SetFillAmount(float amount);  // clamped to 0..1

    // What is drawn: `area`, the filled part of the rectangle in fractions of it (y up), and `uv`,
    // the texture coordinates at area's lower-left (uv.min) and upper-right (uv.max) corners.
    // A negative scale gives a uv.min beyond uv.max: the sprite is mirrored.
    struct Quad {
        Rect area;
        Rect uv;
    };
    Quad DrawnQuad() const;

private:
    float _fillAmount = 1;
};

}  // namespace qs::ui
