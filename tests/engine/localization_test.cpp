// The localisation table: loading, lookup with fallback to the key, formatting, and the current
// language kept in preferences across restarts.
#include "engine/localization.h"
#include "engine/preferences.h"
#include "engine/ui/localized_text.h"
#include "engine/ui/text.h"
#include "support/runtime_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qs {
namespace {

using test::TempDir;
using test::TestRuntime;

// Two small languages for the tests that need a known table; "only_en" is left out of the Russian
// one on purpose, to exercise a missing key. Most tests build their own Localization over a
// runtime's preferences and log, load this text, and check answers, stored preference and
// warnings. The tests of the shipped files and of the label use the runtime's own table, reached
// through Localization::Of.
constexpr const char* TABLE = R"({
  "English": {"has_joined": "has joined the game", "free_respawn": "Free respawns left: {0}", "only_en": "x"},
  "Russian": {"has_joined": "присоединился к игре", "free_respawn": "Бесплатных возрождений: {0}"}
})";

// The runtime must be declared before the table, which is built from its preferences and log.
struct TableFixture {
    TestRuntime rt;
    Localization table{rt->prefs(), rt->log()};
    TableFixture() { table.LoadJson(TABLE, "test"); }
};

TEST(Localization, ShippedTablesHaveEnglishAndRussianWithTheGamesKeys) {
    TestRuntime rt;
    auto& table = Localization::Of(*rt);
    EXPECT_EQ(table.languages(), (std::vector<std::string>{"English", "Russian"}));
    EXPECT_EQ(&table, &Localization::Of(*rt)) << "one table per runtime";
    for (const char* lang : {"English", "Russian"}) {
        // HasKey is given no language and looks in the current one, so the language is switched
        // before the keys are checked.
        table.SetCurrentLanguage(lang);
        for (const char* key : {"initializing", "loading_header", "hint_start_game", "has_joined", "left_the_game",
                                "get", "free_respawn", "rate_description"})
            EXPECT_TRUE(table.HasKey(key)) << lang << " " << key;
    }
    EXPECT_EQ(table.Keys("Russian"), table.Keys("English")) << "every text is translated";
    EXPECT_FALSE(rt.log.Contains("Localization:")) << "the shipped files load cleanly";
}

TEST(Localization, MissingKeyAnswersTheKeyAndWarnsOnce) {
    TableFixture f;
    // With nothing stored in the preferences, the table starts in English.
    EXPECT_EQ(f.table.currentLanguage(), "English");
    EXPECT_EQ(f.table.Get("has_joined"), "has joined the game");
    f.table.SetCurrentLanguage("Russian");
    // The key exists in English, but the lookup does not borrow that text: the caller gets the key
    // itself. The second call gives the same answer without a second warning.
    EXPECT_EQ(f.table.Get("only_en"), "only_en");
    EXPECT_EQ(f.table.Get("only_en"), "only_en");
    EXPECT_EQ(f.rt.log.Count(LogLevel::Warning, "Localization: no text for key 'only_en' in Russian"), 1);
}

TEST(Localization, FormatReplacesNumberedPlaceholders) {
    TableFixture f;
    EXPECT_EQ(f.table.Format("free_respawn", 2), "Free respawns left: 2");
    // A fractional number is written without trailing zeros, 2.5 and not 2.500000.
    EXPECT_EQ(f.table.Format("free_respawn", 2.5f), "Free respawns left: 2.5");
    struct Case {
        const char* pattern;
        std::vector<std::string> args;
        const char* expected;
        bool warns;
    };
    // A doubled brace stands for a literal one, so {{0}} comes out as {0} and takes no argument.
    // Placeholders may be repeated or come in any order. A bad one stays in the text as written
    // and gives a warning.
    const Case cases[] = {
        {"{1} and {0}", {"a", "b"}, "b and a", false},
        {"{0}{0}", {"x"}, "xx", false},
        {"{{0}} is {0}", {"v"}, "{0} is v", false},
        {"{1}", {"a"}, "{1}", true},       // too few arguments: left as written
        {"{x} {", {"a"}, "{x} {", true},
        {"no placeholders", {}, "no placeholders", false},
    };
    for (const auto& c : cases) {
        // Cleared for each case, or a warning from an earlier one would be taken for this one's.
        f.rt.log.Clear();
        EXPECT_EQ(f.table.FormatText(c.pattern, c.args), c.expected) << c.pattern;
        EXPECT_EQ(f.rt.log.Contains("bad placeholder"), c.warns) << c.pattern;
    }
}

TEST(Localization, LanguageChoiceIsStoredAndSurvivesARestart) {
    TempDir dir;
    {
        // This runtime and the one after the block share a directory. The block ends the first
        // before the second starts, which is what a restart does to the stored preferences.
        TestRuntime rt("first", dir.str());
        Localization table(rt->prefs(), rt->log());
        table.LoadJson(TABLE, "test");
        EXPECT_FALSE(rt->prefs().HasKey("Language")) << "the table stores nothing until a language is chosen";
        int changes = 0;
        table.languageChanged.Subscribe([&] { ++changes; });
        EXPECT_FALSE(table.SetCurrentLanguage("Klingon"));
        EXPECT_TRUE(rt.log.Contains("unknown language 'Klingon'"));
        EXPECT_TRUE(table.SetCurrentLanguage("Russian"));
        // Choosing the current language again succeeds but raises no event. The count of 1 also
        // shows that the refused name raised none.
        EXPECT_TRUE(table.SetCurrentLanguage("Russian"));
        EXPECT_EQ(changes, 1) << "raised only when the language really changes";
        EXPECT_EQ(rt->prefs().GetString("Language"), "Russian");
    }
    TestRuntime rt("second", dir.str());
    Localization table(rt->prefs(), rt->log());
    table.LoadJson(TABLE, "test");
    EXPECT_EQ(table.currentLanguage(), "Russian");
    EXPECT_EQ(table.Get("has_joined"), "присоединился к игре");
}

TEST(Localization, UnknownStoredLanguageFallsBackWithoutLosingThePreference) {
    TestRuntime rt;
    rt->prefs().SetString("Language", "Belarusian");
    Localization table(rt->prefs(), rt->log());
    table.LoadJson(TABLE, "test");
    // The fallback applies to the running table and is not written back, so the stored choice can
    // take effect once a table has that language.
    EXPECT_EQ(table.currentLanguage(), "English");
    EXPECT_EQ(rt->prefs().GetString("Language"), "Belarusian");
    EXPECT_TRUE(rt.log.Contains("the stored language 'Belarusian' is not known"));
}

TEST(Localization, BadFilesAreLoggedAndSkipped) {
    TempDir dir;
    std::ofstream(dir.path() / "a_good.json") << TABLE;
    std::ofstream(dir.path() / "b_broken.json") << "{ not json";
    // One file with good and bad parts: "extra" is kept, the number under "n" is skipped, and
    // "German" is not added as a language because its value is no object.
    std::ofstream(dir.path() / "c_odd.json") << R"({"English": {"n": 5, "extra": "yes"}, "German": "nope"})";
    TestRuntime rt;
    Localization table(rt->prefs(), rt->log());
    // A broken file among good ones does not make the call fail; a folder that cannot be read
    // does, as the last check shows.
    EXPECT_TRUE(table.LoadFolder(dir.str()));
    EXPECT_EQ(table.languages(), (std::vector<std::string>{"English", "Russian"}));
    EXPECT_EQ(table.Get("extra"), "yes") << "later files add keys";
    EXPECT_TRUE(rt.log.Contains("b_broken.json is not a JSON object of languages"));
    EXPECT_TRUE(rt.log.Contains("English/n is not a string"));
    EXPECT_TRUE(rt.log.Contains("language 'German' is not an object"));
    EXPECT_FALSE(table.LoadFolder((dir.path() / "missing").string()));
    EXPECT_TRUE(rt.log.Contains("cannot read the folder"));
}

TEST(LocalizedText, ShowsTheKeysTextAndFollowsLanguageChanges) {
    TestRuntime rt;
    auto& go = rt->scenes().Active().CreateObject("label");
    auto& text = go.AddComponent<ui::Text>();
    // The key is set after AddComponent has returned, so a frame is stepped before the text is
    // checked.
    go.AddComponent<ui::LocalizedText>().key = "has_joined";
    rt.Step();
    EXPECT_EQ(text.text, "has joined the game");
    Localization::Of(*rt).SetCurrentLanguage("Russian");
    // No frame is stepped in between: the label changes its text while SetCurrentLanguage is still
    // running.
    EXPECT_EQ(text.text, "присоединился к игре");
    go.SetActive(false);
    Localization::Of(*rt).SetCurrentLanguage("English");
    EXPECT_EQ(text.text, "присоединился к игре") << "a disabled label does not listen";
    go.SetActive(true);
    // Switching the label on again reads the text afresh, which makes up for the language change
    // it missed while it was off.
    EXPECT_EQ(text.text, "has joined the game");
}

}  // namespace
}  // namespace qs
