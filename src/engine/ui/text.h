// A text label. With rich text on, the markup (<color=…>, <b>, <i>, <size=…>) is split into
// coloured runs for drawing; the client measures and draws the runs with its font.
#pragma once

#include "engine/ui/graphic.h"
#include "engine/ui/rich_text.h"

#include <string>
#include <vector>

namespace qs::ui {

class Text : public Graphic {
public:
    std::string text;
    std::string font;       // font resource name; empty: the client's default font
    float fontSize = 14;    // canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool supportRichText = true;
    bool bestFit = false;   // shrink to fit the rectangle, between these sizes:
    float minFontSize = 10;
    float maxFontSize = 40;
    float lineSpacing = 1;  // multiple of the font's line height
    bool wrapLines = false;  // a line wider than the rectangle breaks at its last space that fits

    // What to draw: the markup parsed, or the whole text in `color` with rich text off.
    std::vector<TextRun> Runs() const;
    // Size of the shown text wrapped at `wrapWidth` (0: no wrap), by the runtime's text metrics.
    glm::vec2 PreferredSize(float wrapWidth);
};

}  // namespace qs::ui
