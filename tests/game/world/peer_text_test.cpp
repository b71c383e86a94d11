// Text from peers made plain: no line breaks or other controls, no invalid UTF-8, no markup the
// HUD would interpret, and the length cut on a character boundary.
#include "game/world/peer_text.h"
#include "engine/ui/rich_text.h"

#include <gtest/gtest.h>

namespace qs::game {
namespace {

TEST(PlainPeerText, LeavesOnePlainLineOfPrintableText) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"ahoy", "ahoy"},
        {"hi\n[info] Player1 left", "hi [info] Player1 left"},
        {"a\r\n\r\nb\tc", "a b c"},
        {"\x1b[31mred\x1b[0m", "[31mred[0m"},
        {"bell\x07 del\x7f", "bell del"},
        {"c1\u009B31m next\u0085line", "c131m next line"},
        {"sep\u2028par\u2029end", "sep par end"},
        {"abc\u202Efed\u2066x\u2069", "abcfedx"},
        {"\xff\xfeok\xc0\xaf \xed\xa0\x80x \xf4\x90\x80\x80y", "ok x y"},
        {"cut\xe2\x82", "cut"},
        {"\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xe2\x82\xac \xf0\x9f\x98\x80", "Привет € 😀"},
        {"<color=red>red</color> <size=80>big</size> <b>b</b><i>i</i>", "red big bi"},
        {"<color=#ff000080>x</color>", "x"},
        {"lone </color> and <b> open", "lone  and  open"},
        {"<<b></b>b>bold</b>", "bold"},
        {"<<color=red>color=red>x</color>", "x"},
        {"<colo\nr=red>x</color>", "<colo r=red>x"},
        {"a < b > c, <3, <unknown>x</unknown>, <size=-4>", "a < b > c, <3, <unknown>x</unknown>, <size=-4>"},
        {"   spaced   ", "spaced"},
        {"\n\r\x1b", ""},
        {"<b></b>", ""},
    };
    for (const Case& k : cases) EXPECT_EQ(PlainPeerText(k.in, 256), k.out) << k.in;
    // A NUL in the middle is a control like any other.
    EXPECT_EQ(PlainPeerText(std::string_view("nul\0byte", 8), 256), "nulbyte");
}

TEST(PlainPeerText, CutsOnACharacterBoundaryAndShowsNothingTheHudWouldStyle) {
    EXPECT_EQ(PlainPeerText("ab\xe2\x82\xac", 4), "ab");
    EXPECT_EQ(PlainPeerText("ab\xe2\x82\xac", 5), "ab\xe2\x82\xac");
    EXPECT_EQ(PlainPeerText("word   tail", 6), "word");
    EXPECT_EQ(PlainPeerText(std::string(100000, 'x'), 256), std::string(256, 'x'));
    // Markup that shrinks the text still leaves the full limit of what a reader sees.
    std::string tagged;
    for (int i = 0; i < 100; ++i) tagged += "<b>x</b>";
    EXPECT_EQ(PlainPeerText(tagged, 64), std::string(64, 'x'));
    // Whatever it is given, what is left is its own plain reading.
    for (const char* hostile : {"<<b></b>b>x</b>", "</color><color=red>", "<<<<b>>>></b>", "<size=9<b>>x</b></size>"}) {
        const std::string plain = PlainPeerText(hostile, 256);
        EXPECT_EQ(ui::RichText::RemoveTags(plain), plain) << hostile;
    }
}

}  // namespace
}  // namespace qs::game
