#include "engine/ui/text.h"

namespace qs::ui {

std::vector<TextRun> Text::Runs() const {
    if (!supportRichText) {
        if (text.empty()) return {};
        return {TextRun{text, color}};
    }
    return RichText::Parse(text, color);
}

}  // namespace qs::ui
