// Markup of UI texts: which tags are honoured, what is shown literally, and the colours of runs.
#include "engine/ui/rich_text.h"
#include "engine/ui/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs::ui {
namespace {

// Feeds markup to the parser and compares the resulting runs by text, colour and style. A tag
// takes effect only when it is known, well formed and properly closed; otherwise it stays in the
// text as written, so nothing the writer typed disappears. Strip follows the same rule without
// styles, ParseColor is checked on its own, and Text::Runs shows the switch that turns markup off.
const Color YELLOW{1, 1, 0, 1};
const Color ORANGE{1, 165 / 255.0f, 0, 1};
// The name stands for half-bright green, as in HTML; full green is what "#0f08" gives below.
const Color GREEN{0, 128 / 255.0f, 0, 1};
// A grey that no tag in the table produces, so a run that lost or wrongly gained a colour shows.
const Color BASE{0.5f, 0.5f, 0.5f, 1};

// Style members a row leaves out take their defaults and are compared too, so a style leaking into
// the next run fails.
struct RunCase {
    const char* text;
    std::vector<TextRun> runs;
};

TEST(RichText, ParsesRunsOfTheGamesMarkup) {
    // In the crossed row the closing b lies inside the i pair, so it cannot close the outer b:
    // both b tags stay as text, and the second one is italic.
    const RunCase cases[] = {
        {"plain", {{"plain", BASE}}},
        {"", {}},
        {"<color=yellow>Bob</color> has joined", {{"Bob", YELLOW}, {" has joined", BASE}}},
        // nested colours: the inner one wins until it closes
        {"<color=green>Enter <color=yellow>/help</color> for a list of commands.</color>",
         {{"Enter ", GREEN}, {"/help", YELLOW}, {" for a list of commands.", GREEN}}},
        {"<color=#ff000080>x</color>", {{"x", {1, 0, 0, 128 / 255.0f}}}},
        {"<color=#FFA500>x</color>", {{"x", ORANGE}}},
        {"<b>bold <i>both</i></b>", {{"bold ", BASE, true}, {"both", BASE, true, true}}},
        {"<size=20>big</size>", {{"big", BASE, false, false, 20}}},
        // the key sheet header of the console ends with a stray '<': shown as written
        {"<color=orange>** KEY LIST **</color><", {{"** KEY LIST **", ORANGE}, {"<", BASE}}},
        // unclosed, unmatched, unknown and malformed tags stay literal
        {"<color=red>never closed", {{"<color=red>never closed", BASE}}},
        {"a</color>b", {{"a</color>b", BASE}}},
        {"<color=notacolour>x</color>", {{"<color=notacolour>x</color>", BASE}}},
        {"<u>x</u>", {{"<u>x</u>", BASE}}},
        {"1<2>3", {{"1<2>3", BASE}}},
        {"<b>crossed<i></b></i>", {{"<b>crossed", BASE}, {"</b>", BASE, false, true}}},
    };
    for (const auto& c : cases) {
        auto runs = RichText::Parse(c.text, BASE);
        // Asserted, not expected, because the loop below indexes both lists by this size.
        ASSERT_EQ(runs.size(), c.runs.size()) << c.text;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text) << c.text;
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(runs[i].color[k], c.runs[i].color[k], 1e-4) << c.text << " run " << i;
            EXPECT_EQ(runs[i].bold, c.runs[i].bold) << c.text;
            EXPECT_EQ(runs[i].italic, c.runs[i].italic) << c.text;
            EXPECT_EQ(runs[i].fontSize, c.runs[i].fontSize) << c.text;
        }
    }
}

TEST(RichText, StripKeepsWhatTheReaderSees) {
    EXPECT_EQ(RichText::Strip("<color=cyan>Ann: hi</color> <b>there</b>"), "Ann: hi there");
    EXPECT_EQ(RichText::Strip("a</color>b"), "a</color>b");
}

// Short forms double each digit, so the alpha 8 becomes 0x88, which is 136. Case and surrounding
// quotes do not matter, but a name must match whole: "reddish" is refused.
TEST(ParseColor, NamesAndHexForms) {
    EXPECT_EQ(ParseColor("YELLOW"), YELLOW);
    EXPECT_EQ(ParseColor("cyan"), (Color{0, 1, 1, 1}));
    EXPECT_EQ(ParseColor("#f00"), (Color{1, 0, 0, 1}));
    EXPECT_EQ(ParseColor("#0f08"), (Color{0, 1, 0, 136 / 255.0f}));
    EXPECT_EQ(ParseColor("\"red\""), (Color{1, 0, 0, 1}));
    for (const char* bad : {"", "#", "#12345", "#gg0000", "reddish", "#1234567890"})
        EXPECT_FALSE(ParseColor(bad).has_value()) << bad;
}

TEST(TextWidget, RichTextOffShowsTheMarkupAsText) {
    Text t;
    t.text = "<color=red>x</color>";
    t.color = BASE;
    t.supportRichText = false;
    auto runs = t.Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "<color=red>x</color>");
    // The same widget answers differently at once, so the runs follow the current flag.
    t.supportRichText = true;
    EXPECT_EQ(t.Runs().at(0).text, "x");
}

}  // namespace
}  // namespace qs::ui
