// The inline markup of UI texts: <color=yellow>…</color> (a colour name or #RRGGBB[AA]), <b>, <i>
// and <size=N>, nested. A tag is honoured only when it is closed in the right order; anything
// else — an unknown or malformed tag, a stray "</color>" or "<" — is shown as written.
#pragma once

#include "engine/ui/color.h"

#include <string>
#include <string_view>
#include <vector>

namespace qs::ui {

struct TextRun {
    std::string text;
    Color color;
    bool bold = false;
    bool italic = false;
    float fontSize = 0;  // 0: the widget's own size
    bool operator==(const TextRun&) const = default;
};

class RichText {
public:
    // Runs in reading order, neighbours of the same style merged; `base` colours untagged text.
    static std::vector<TextRun> Parse(std::string_view text, Color base);
    // The text a reader sees: honoured tags removed.
    static std::string Strip(std::string_view text);
    // Every well-formed known tag removed, paired or not: a lone "</b>" from one source can pair
    // with a "<b>" from another once the two are joined into one line.
    static std::string RemoveTags(std::string_view text);
};

}  // namespace qs::ui
