// The bot's script language: a table of lines it takes (with what they mean) and lines it
// refuses (with the file and line it names), and the random line's seeded actions.
#include "game/hosting/bot_script.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qs::test {
namespace {

using game::BotAction;
using game::BotActionKind;
using game::BotScript;
using game::BotWalkDirection;

BotAction Make(BotActionKind kind) {
    BotAction a;
    a.kind = kind;
    a.line = 1;
    return a;
}

TEST(BotScript, GoodLinesMeanWhatTheySay) {
    struct Case {
        const char* line;
        BotAction expected;
    };
    auto look = [](float yaw, float pitch) {
        BotAction a = Make(BotActionKind::Look);
        a.yaw = yaw;
        a.pitch = pitch;
        return a;
    };
    auto walk = [](BotWalkDirection d, double s) {
        BotAction a = Make(BotActionKind::Walk);
        a.direction = d;
        a.seconds = s;
        return a;
    };
    auto timed = [](BotActionKind k, double s, std::uint64_t seed = 0) {
        BotAction a = Make(k);
        a.seconds = s;
        a.seed = seed;
        return a;
    };
    auto select = [](int slot, const char* item) {
        BotAction a = Make(BotActionKind::Select);
        a.slot = slot;
        a.item = item;
        return a;
    };
    auto aim = [](const char* name, bool nearest = false) {
        BotAction a = Make(BotActionKind::Aim);
        a.item = name;
        a.nearest = nearest;
        return a;
    };
    auto until = [](const char* name, game::BotWaitUntil u, double metres) {
        BotAction a = Make(BotActionKind::Wait);
        a.item = name;
        a.until = u;
        a.metres = metres;
        return a;
    };
    const Case cases[] = {
        {"look 90 -10", look(90, -10)},
        {"aim Player2", aim("Player2")},
        {"aim nearest Pig", aim("Pig", true)},
        {"aim nearest creature", aim("creature", true)},
        {"look 450 89  # a full turn too many", look(90, 89)},
        {"  look\t-30.5 0", look(-30.5f, 0)},
        {"walk forward 2", walk(BotWalkDirection::Forward, 2)},
        {"walk left 0.25", walk(BotWalkDirection::Left, 0.25)},
        {"walk back 0", walk(BotWalkDirection::Back, 0)},
        {"jump", Make(BotActionKind::Jump)},
        {"attack", Make(BotActionKind::Attack)},
        {"destroy   ", Make(BotActionKind::Destroy)},
        {"place\r", Make(BotActionKind::Place)},
        {"throw", Make(BotActionKind::Throw)},
        {"respawn", Make(BotActionKind::Respawn)},
        {"select 3", select(3, "")},
        {"select Pistol", select(0, "Pistol")},
        {"select Health  Potion", select(0, "Health Potion")},
        {"wait 1.5", timed(BotActionKind::Wait, 1.5)},
        {"wait 3600", timed(BotActionKind::Wait, 3600)},
        {"wait until Player2 within 20", until("Player2", game::BotWaitUntil::Within, 20)},
        {"wait until Big  Bob beyond 100.5", until("Big Bob", game::BotWaitUntil::Beyond, 100.5)},
        {"random 42 10", timed(BotActionKind::Random, 10, 42)},
    };
    for (const Case& c : cases) {
        std::string error;
        auto script = BotScript::Parse(c.line, "bot.txt", error);
        ASSERT_TRUE(script) << c.line << ": " << error;
        ASSERT_EQ(script->actions.size(), 1u) << c.line;
        EXPECT_EQ(script->actions[0], c.expected) << c.line << " read as " << script->actions[0].Text();
    }
}

TEST(BotScript, ABadLineIsRefusedNamingTheFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"jmp", "bot.txt:1: unknown action 'jmp'"},
        {"# fine\n\nJUMP", "bot.txt:3: unknown action 'JUMP'"},
        {"look 90", "bot.txt:1: look takes YAW and PITCH in degrees"},
        {"look ninety 0", "bot.txt:1: look takes YAW and PITCH in degrees"},
        {"look nan 0", "bot.txt:1: look takes YAW and PITCH in degrees"},
        {"look 0 90", "bot.txt:1: look's PITCH lies from -89 to 89 degrees, not 90"},
        {"aim", "bot.txt:1: aim takes the NAME of a player, or nearest and a KIND of creature"},
        {"aim nearest", "bot.txt:1: aim nearest takes one KIND: a creature's kind, creature, item or an item's name"},
        {"aim nearest wild Pig", "bot.txt:1: aim nearest takes one KIND: a creature's kind, creature, item or an item's name"},
        {"walk up 1", "bot.txt:1: walk's DIRECTION is forward, back, left or right, not 'up'"},
        {"walk forward", "bot.txt:1: walk takes a DIRECTION (forward, back, left, right) and SECONDS"},
        {"walk forward -1", "bot.txt:1: walk's SECONDS lie from 0 to 3600, not '-1'"},
        {"walk forward 1e9", "bot.txt:1: walk's SECONDS lie from 0 to 3600, not '1e9'"},
        {"wait", "bot.txt:1: wait takes SECONDS from 0 to 3600"},
        {"wait 1 2", "bot.txt:1: wait takes SECONDS from 0 to 3600"},
        {"wait until Player2 near 5", "bot.txt:1: wait until takes a PLAYER, within or beyond, and METRES"},
        {"wait until within 5", "bot.txt:1: wait until takes a PLAYER, within or beyond, and METRES"},
        {"wait until Player2 within -1", "bot.txt:1: wait until's METRES lie from 0 to 100000, not '-1'"},
        {"jump high", "bot.txt:1: jump takes nothing after it"},
        {"respawn now", "bot.txt:1: respawn takes nothing after it"},
        {"attack\nattack now", "bot.txt:2: attack takes nothing after it"},
        {"select", "bot.txt:1: select takes a quick SLOT (1 to 9) or an ITEM name"},
        {"select 0", "bot.txt:1: select's SLOT lies from 1 to 9, not 0"},
        {"select 10", "bot.txt:1: select's SLOT lies from 1 to 9, not 10"},
        {"random -1 5", "bot.txt:1: random's SEED is a whole number from 0, not '-1'"},
        {"random 7", "bot.txt:1: random takes a SEED and SECONDS"},
        {"random 7 forever", "bot.txt:1: random's SECONDS lie from 0 to 3600, not 'forever'"},
        {"", "bot.txt: no actions"},
        {"# only a comment\n   \n", "bot.txt: no actions"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(BotScript::Parse(c.text, "bot.txt", error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(BotScript, AFileIsReadWholeAndAMissingOneIsNamed) {
    TempDir dir;
    const std::string path = dir.str() + "/fight.bot";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before Load reads it.
    std::ofstream(path) << "# fight\nlook 0 0\n\nwalk forward 1 # closer\nattack\n";
    std::string error;
    auto script = BotScript::Load(path, error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->actions.size(), 3u);
    EXPECT_EQ(script->actions[1].line, 4);
    EXPECT_FALSE(BotScript::Load(dir.str() + "/none.bot", error));
    // The same string was passed to the successful load, so the failed one has to leave exactly
    // this message in it.
    EXPECT_EQ(error, dir.str() + "/none.bot: cannot be read");
}

TEST(BotScript, TheExampleScriptsTheReadmeNamesAreReadWhole) {
    for (const char* name : {"fighter.bot", "hunter.bot"}) {
        std::string error;
        EXPECT_TRUE(BotScript::Load(std::string(QS_SOURCE_DIR) + "/tools/bots/" + name, error)) << error;
    }
}

TEST(BotScript, ARandomLineGivesTheSameActionsForTheSameSeedAndFillsItsTime) {
    // Two expansions with seed 42 must be equal and seed 43 must differ; all three fill 20
    // seconds.
    const auto a = BotScript::Expand(42, 20), b = BotScript::Expand(42, 20), c = BotScript::Expand(43, 20);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    double seconds = 0;
    bool pressed = false;
    for (const BotAction& x : a) {
        // Only walking and waiting count towards the time here. The bound below is half of the 20
        // seconds, which leaves room for time given to other actions.
        if (x.kind == BotActionKind::Walk || x.kind == BotActionKind::Wait) seconds += x.seconds;
        pressed = pressed || x.kind == BotActionKind::Attack || x.kind == BotActionKind::Place;
        // An expansion must not contain another random line, or it would have to be expanded
        // again.
        EXPECT_NE(x.kind, BotActionKind::Random);
    }
    EXPECT_GE(seconds, 10.0) << "most of the time is spent walking and waiting";
    EXPECT_TRUE(pressed);
    // With no time to fill, the result is an empty list and not a single short action.
    EXPECT_TRUE(BotScript::Expand(1, 0).empty());
}

}  // namespace
}  // namespace qs::test
