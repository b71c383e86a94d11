/*
 * Measures a label with the installed function, or by an estimate when there is none; markup is
 * stripped first, so tags take up no room.
 */
#include "engine/ui/text_metrics.h"

#include "engine/ui/rich_text.h"
#include "engine/ui/text.h"
#include "engine/ui/utf8.h"

#include <algorithm>
#include <cmath>

namespace qs::ui {

glm::vec2 TextMetrics::Measure(const Text& widget, float wrapWidth) const {
    std::string plain = widget.supportRichText ? RichText::Strip(widget.text) : widget.text;
    return measure ? measure(widget, plain, wrapWidth) : Estimate(widget, plain, wrapWidth);
}

glm::vec2 TextMetrics::Estimate(const Text& widget, std::string_view text, float wrapWidth) {
    float glyph = widget.fontSize * 0.5f;
    float lineHeight = widget.fontSize * 1.15f * widget.lineSpacing;
    float widest = 0;
    int lines = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        float width = static_cast<float>(utf8::Length(line)) * glyph;
        // With font size 14 a character counts as 7 wide, so 30 characters make 210; wrapped at
        // 100 that is ceil(2.1) = 3 lines of width 100.
        if (wrapWidth > 0 && width > wrapWidth) {
            lines += static_cast<int>(std::ceil(width / wrapWidth));
            width = wrapWidth;
        } else {
            ++lines;
        }
        widest = std::max(widest, width);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // The loop counts one line even for empty text, which should take no height.
    if (text.empty()) lines = 0;
    return {widest, static_cast<float>(lines) * lineHeight};
}

}  // namespace qs::ui
