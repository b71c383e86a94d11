/*
 * Turns a label's text into styled runs, parsing markup only with rich text on, and leaves
 * measuring to the runtime's text metrics.
 */
#include "engine/ui/text.h"

#include "engine/runtime.h"
#include "engine/ui/text_metrics.h"

namespace qs::ui {

std::vector<TextRun> Text::Runs() const {
    if (!supportRichText) {
        if (text.empty()) return {};
        return {TextRun{text, color}};
    }
    return RichText::Parse(text, color);
}

glm::vec2 Text::PreferredSize(float wrapWidth) { return runtime().Static<TextMetrics>().Measure(*this, wrapWidth); }

}  // namespace qs::ui
