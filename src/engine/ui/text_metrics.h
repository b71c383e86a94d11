// How big a text is when drawn: the client installs its font's measure (one per runtime,
// `runtime.Static<ui::TextMetrics>()`); without one — on a headless server, in tests — an
// estimate from the font size stands in, so layouts that fit text still work.
#pragma once

#include <glm/vec2.hpp>

#include <functional>
#include <string_view>

namespace qs::ui {

class Text;

struct TextMetrics {
    // Size in canvas units of `text` drawn by `widget` wrapped at `wrapWidth` (0: no wrapping).
    std::function<glm::vec2(const Text& widget, std::string_view text, float wrapWidth)> measure;

    glm::vec2 Measure(const Text& widget, float wrapWidth) const;
    // Half the font size per character, 1.15 font sizes per line.
    static glm::vec2 Estimate(const Text& widget, std::string_view text, float wrapWidth);
};

}  // namespace qs::ui
