// The HUD's console through its real widgets: which command a line runs (keywords in their order,
// anywhere in the line), what is echoed and what the new-command event carries, the forbidden
// characters and the length a line is cut to, "/time" with good and bad values, the exact texts
// of "/help" and "/keys", the log emptied past its limit, recall with the Up Arrow, and the keys
// that open and close the windows.
#include "engine/localization.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "game/hud/console_commands.h"
#include "support/hud_rig.h"

#include <gtest/gtest.h>

#include <optional>

namespace qs::test {
namespace {

using game::ConsoleCommand;
using game::TimeRequest;

struct ConsoleSession : ::testing::Test {
    void SetUp() override {
        rig.hud->OnConsoleNewCommand.Subscribe([this](const std::string& line) { commands.push_back(line); });
        rig.hud->OnConsoleNewMessage.Subscribe([this](const std::string& text) { messages.push_back(text); });
        rig.hud->setTimeOfDay = [this](float hours) {
            timeSet = hours;
            return true;
        };
    }
    // Opens the console (the first opening writes the welcome line) and starts from an empty log.
    void OpenClean() {
        rig.hud->ToggleConsoleVisibility(true);
        rig.hud->SubmitConsoleLine("/clear");
        commands.clear();
        messages.clear();
    }
    const std::string& Log() { return rig.hud->consoleLog(); }

    HudRig rig;
    std::vector<std::string> commands, messages;
    std::optional<float> timeSet;
};

TEST(ConsoleCommands, TheFirstKeywordOfTheTableFoundAnywhereInTheLineDecides) {
    const std::pair<const char*, ConsoleCommand> cases[] = {
        {"/help", ConsoleCommand::Help},        {"try /help", ConsoleCommand::Help},
        {"/HeLp me", ConsoleCommand::Help},     {"/help /clear", ConsoleCommand::Clear},
        {"/keys /help", ConsoleCommand::Keys},  {"/debug", ConsoleCommand::Debug},
        {"/time 7:30", ConsoleCommand::Time},   {"/timer", ConsoleCommand::Time},
        {"/debug /time 1:00", ConsoleCommand::Debug},
        {"help", ConsoleCommand::None},         {"hello /", ConsoleCommand::None},
        {"", ConsoleCommand::None},
    };
    for (const auto& [line, command] : cases) EXPECT_EQ(game::FindConsoleCommand(line), command) << line;
}

TEST(ConsoleCommands, TheTimeLineAsksForHoursAndMinutesAsDecimals) {
    using K = TimeRequest::Kind;
    const struct {
        const char* line;
        K kind;
        float hours;
    } cases[] = {{"/time 7:30", K::Hours, 7.5f},   {"/time   18:45 x", K::Hours, 18.75f}, {"/time 0:0", K::Hours, 0},
                 {"/TIME 6.5:30", K::Hours, 7},    {"/time 7", K::NotAClock, 0},        {"/time x:30", K::NotAClock, 0},
                 {"/time 7:30:10", K::NotAClock, 0}, {"/time 1e1:00", K::NotAClock, 0}, {"/time :30", K::NotAClock, 0},
                 {"/time", K::NoArgument, 0},      {"   /time  ", K::NoArgument, 0}};
    for (const auto& c : cases) {
        const TimeRequest r = game::ParseTimeCommand(c.line);
        EXPECT_EQ(r.kind, c.kind) << c.line;
        if (c.kind == K::Hours) {
            EXPECT_FLOAT_EQ(r.hours, c.hours) << c.line;
        }
    }
}

TEST_F(ConsoleSession, ALineIsEchoedOrRunAndTheEventCarriesItAsTyped) {
    OpenClean();
    const struct {
        const char* typed;
        const char* echo;  // the message that reached the log, or none
        bool event;
    } cases[] = {
        {"hello there", "hello there", true},
        {"1<2>3", "123", true},            // the echo without the forbidden characters, the event as typed
        {"<b>bold</b>", "bbold/b", true},  // typed markup is never markup
        {"<><<>>", nullptr, false},        // nothing left: nothing happens at all
        {"/help", nullptr, true},          // a command is handled, not echoed
        {"/time 7:30", "/time 7:30", true},  // the time line is echoed besides
    };
    for (const auto& c : cases) {
        messages.clear();
        commands.clear();
        rig.hud->SubmitConsoleLine(c.typed);
        if (c.echo) {
            EXPECT_EQ(messages, std::vector<std::string>{c.echo}) << c.typed;
        } else {
            EXPECT_TRUE(messages.empty()) << c.typed;
        }
        EXPECT_EQ(commands.size(), c.event ? 1u : 0u) << c.typed;
        if (c.event) {
            EXPECT_EQ(commands[0], c.typed);
        }
    }
    EXPECT_EQ(rig.hud->lastEnteredCommand(), "/time 7:30") << "a line of nothing left the last one as it was";
    ASSERT_TRUE(timeSet);
    EXPECT_FLOAT_EQ(*timeSet, 7.5f);
    EXPECT_EQ(rig.Text("Status/InputField/Text").text, "") << "the line is emptied after Enter";
}

TEST_F(ConsoleSession, AfterEnterTheLineTakesTheNextLineAsTyped) {
    rig.Press({"F1"});
    for (const char* typed : {"first", "/help"}) {
        rig.events().TextInput(typed);
        rig.events().KeyDown(ui::UiKey::Enter);
        rig.Step();
    }
    EXPECT_EQ(commands, (std::vector<std::string>{"first", "/help"}));
    EXPECT_NE(Log().find("** COMMAND LIST **"), std::string::npos);
}

TEST_F(ConsoleSession, ALongLineIsCutToWhatAChatLineCarriesOnACharacterBoundary) {
    OpenClean();
    std::string typed;
    for (int i = 0; i < 200; ++i) typed += "ж";  // two bytes each
    rig.hud->SubmitConsoleLine(typed);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].size(), game::GameUICanvasController::MAX_LINE_LENGTH);
    EXPECT_EQ(messages[0], typed.substr(0, game::GameUICanvasController::MAX_LINE_LENGTH));
}

TEST_F(ConsoleSession, TimeWithBadValuesShowsTheInvalidCommandLineOrNothingButTheEcho) {
    const std::string invalid = "<color=orange>Invalid command.</color>";
    const struct {
        const char* line;
        bool invalid;
        bool set;
    } cases[] = {{"/time", true, false},      {"/time 7", false, false}, {"/time x:30", false, false},
                 {"/time 25:00", true, false}, {"/time 23:59", false, true}};
    for (const auto& c : cases) {
        OpenClean();
        timeSet.reset();
        rig.hud->SubmitConsoleLine(c.line);
        const bool shown = std::find(messages.begin(), messages.end(), invalid) != messages.end();
        EXPECT_EQ(shown, c.invalid) << c.line;
        EXPECT_EQ(timeSet.has_value(), c.set) << c.line;
        EXPECT_NE(std::find(messages.begin(), messages.end(), c.line), messages.end()) << c.line << " is echoed";
    }
    // Where the time cannot be set from here, the player is told so.
    rig.hud->setTimeOfDay = [](float) { return false; };
    OpenClean();
    rig.hud->SubmitConsoleLine("/time 8:00");
    EXPECT_NE(Log().find("Only the host sets the time of day."), std::string::npos) << Log();
}

TEST_F(ConsoleSession, HelpAndKeysPrintTheirTextsExactlyAndClearEmptiesTheLog) {
    OpenClean();
    rig.hud->SubmitConsoleLine("/help");
    EXPECT_EQ(Log(),
              "<color=orange>** COMMAND LIST **</color>\n"
              "<color=yellow>/help</color> : Show this list of commands\n"
              "<color=yellow>/keys</color> : Show available keys and actions\n"
              "<color=yellow>/clear</color> : Clear the console\n"
              "<color=yellow>/time hh:mm</color> : Sets time of day in 23:59 hour format\n"
              "<color=yellow>/debug</color> : Shows debug info about the last voxel hit\n"
              "Press <color=yellow>F1</color> again or <color=yellow>ESC</color> to return to game.");
    rig.hud->SubmitConsoleLine("/clear");
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(rig.Text("Console/Scroll View/Viewport/ConsoleText").text, "");
    rig.hud->AddConsoleText("before");
    rig.hud->SubmitConsoleLine("/keys");
    EXPECT_EQ(Log(),
              "before\n\n"
              "<color=orange>** KEY LIST **</color><\n"
              "<color=yellow>W/A/S/D</color> : Move player (front/left/back/right)\n"
              "<color=yellow>F</color> : Toggle Flight Mode\n"
              "<color=yellow>Q/E</color> : Fly up / down\n"
              "<color=yellow>C</color> : Toggles crouching\n"
              "<color=yellow>Left Shift</color> : Hold while move to run / fly faster\n"
              "<color=yellow>T</color> : Interacts with an object\n"
              "<color=yellow>G</color> : Throws currently selected item\n"
              "<color=yellow>L</color> : Toggles character light\n"
              "<color=yellow>Mouse Move</color> : Look around\n"
              "<color=yellow>Mouse Left Button</color> : Fire / hit blocks\n"
              "<color=yellow>Mouse Right Button</color> : Build blocks\n"
              "<color=yellow>Tab</color> : Show inventory and browse items (Tab / Shift-Tab)\n"
              "<color=yellow>Esc</color> : Closes all windows (inventory, console)\n"
              "<color=yellow>B</color> : Activate Build mode\n"
              "<color=yellow>F1</color> : Show / hide console\n"
              "<color=yellow>F2</color> : Show / hide debug window\n"
              "<color=yellow>Control + F3</color> : Load Game / <color=yellow>Control + F4</color> : Quick save\n"
              "<color=yellow>F8</color> : Toggle FPS");
    EXPECT_EQ(rig.Text("Console/Scroll View/Viewport/ConsoleText").text, Log());
}

TEST_F(ConsoleSession, TheTextsFollowTheLanguage) {
    Localization::Of(rig.runtime()).SetCurrentLanguage("Russian");
    OpenClean();
    rig.hud->SubmitConsoleLine("/help");
    EXPECT_NE(Log().find("<color=yellow>/help</color> : Показать этот список команд"), std::string::npos) << Log();
    rig.hud->AddGetItemsMessage(3, "Bomb", 2, true, false);
    EXPECT_EQ(messages.back(), "Получено: 3x Бомба");
}

TEST_F(ConsoleSession, TheLogIsEmptiedOnceItHasGrownPastItsLimit) {
    OpenClean();
    const std::string line(99, 'x');
    // 120 lines and their breaks: 12,000 characters, not yet past the limit.
    for (int i = 0; i < 120; ++i) rig.hud->AddConsoleText(line);
    EXPECT_EQ(Log().size(), 120 * 100 - 1);
    rig.hud->AddConsoleText("one more");  // 12,000 with its break: still kept
    EXPECT_EQ(Log().size(), 12000u + 8);
    rig.hud->AddConsoleText("and then");
    EXPECT_EQ(Log(), "and then") << "past 12,000 the log starts afresh";
}

TEST_F(ConsoleSession, RepeatsOpenConsolesAndTheStatusLinesTime) {
    rig.hud->ToggleConsoleVisibility(false);
    messages.clear();
    // The same message while it is still shown: neither shown nor logged again, no event.
    rig.hud->AddMessage("first", 4, false, false);
    rig.hud->AddMessage("first", 4, false, false);
    EXPECT_EQ(messages, std::vector<std::string>{"first"});
    EXPECT_EQ(rig.Status(), "first");
    EXPECT_TRUE(rig.Shown("Status"));
    EXPECT_FALSE(rig.Shown("Status/InputField")) << "alone the bar holds the message, not the input line";
    // A second message a second later keeps the bar up until 4 s after it.
    rig.Step(60);
    rig.hud->AddMessage("second", 4, true, false);
    rig.Step(3 * 60 + 50);
    EXPECT_EQ(rig.Status(), "second");
    rig.Step(20);
    EXPECT_EQ(rig.Status(), "");
    EXPECT_FALSE(rig.Shown("Status"));
    // With the console open a message goes to the log only, and nothing hides the bar later.
    rig.hud->ToggleConsoleVisibility(true);
    rig.hud->AddMessage("while open", 0.5f, true, false);
    EXPECT_EQ(rig.Status(), "");
    EXPECT_NE(rig.hud->consoleLog().find("while open"), std::string::npos);
    rig.Step(60);
    EXPECT_TRUE(rig.Shown("Status")) << "the bar belongs to the open console";
    // A message that asks for the console opens it.
    rig.hud->ToggleConsoleVisibility(false);
    rig.hud->AddMessage("open up", 4, false, true);
    EXPECT_TRUE(rig.hud->IsConsoleVisible());
}

TEST_F(ConsoleSession, TheFlashStartsCyanAndFadesIntoTheBarsColourInASecond) {
    rig.hud->AddMessage("flash", 4, true, false);
    const ui::Color rest = rig.world.world->settings.statusBarBackgroundColor;
    const ui::Image& bar = *rig.Find("Status")->GetComponent<ui::Image>();
    rig.Step();
    EXPECT_NEAR(bar.color.g, 1.1f, 0.1f);
    EXPECT_NEAR(bar.color.a, rest.a, 1e-5f);
    rig.Step(61);
    EXPECT_EQ(bar.color, rest);
}

TEST_F(ConsoleSession, TheFirstOpeningWritesTheWelcomeLineAndNoLaterOneDoes) {
    const std::string welcome = "<color=green>Enter <color=yellow>/help</color> for a list of commands.</color>";
    rig.Press({"F1"});
    EXPECT_TRUE(rig.hud->IsConsoleVisible());
    EXPECT_EQ(Log(), welcome);
    EXPECT_FALSE(rig.world.world->input()->enabled) << "typing does not walk";
    EXPECT_FALSE(rig.keys().cursorLocked) << "the pointer is the console's";
    EXPECT_TRUE(rig.Find("Status/InputField")->GetComponent<ui::InputField>()->isFocused());
    rig.hud->SubmitConsoleLine("/clear");
    rig.Press({"F1"});
    EXPECT_FALSE(rig.hud->IsConsoleVisible());
    EXPECT_TRUE(rig.world.world->input()->enabled);
    rig.Press({"F1"});
    EXPECT_EQ(Log(), "") << "only the first opening";
}

TEST_F(ConsoleSession, ReturnAndTheBackquoteOpenTheConsoleButNeverCloseIt) {
    auto& field = *rig.Find("Status/InputField")->GetComponent<ui::InputField>();
    for (Key key : {Key::Return, Key::BackQuote}) {
        rig.PressKey(key);
        EXPECT_TRUE(rig.hud->IsConsoleVisible()) << static_cast<int>(key);
        EXPECT_TRUE(field.isFocused());
        rig.PressKey(key);
        EXPECT_TRUE(rig.hud->IsConsoleVisible()) << "pressed again, it stays open";
        rig.Press({"Escape"});
        EXPECT_FALSE(rig.hud->IsConsoleVisible());
    }
    rig.world.world->input()->enabled = false;  // a menu (the pause menu) holds the game's input
    rig.PressKey(Key::Return);
    EXPECT_FALSE(rig.hud->IsConsoleVisible()) << "Return is the menu's";
}

TEST_F(ConsoleSession, UpRecallsTheLastLineOnlyWhileTheConsoleIsOpen) {
    auto& field = *rig.Find("Status/InputField")->GetComponent<ui::InputField>();
    rig.hud->ToggleConsoleVisibility(true);
    rig.hud->SubmitConsoleLine("say <it> again");
    rig.PressKey(Key::UpArrow);
    EXPECT_EQ(field.text(), "say it again") << "the line as it was taken";
    EXPECT_EQ(field.caretPosition(), 12);
    field.SetText("");
    rig.hud->ToggleConsoleVisibility(false);
    rig.PressKey(Key::UpArrow);
    EXPECT_EQ(field.text(), "");
}

TEST_F(ConsoleSession, EscapeClosesTheConsoleAndTheInventoryAndTabIsTypedIntoAnOpenConsole) {
    rig.Press({"Tab"});
    EXPECT_TRUE(rig.hud->IsInventoryVisible());
    rig.Press({"F1"});
    EXPECT_TRUE(rig.hud->IsConsoleVisible());
    EXPECT_FALSE(rig.hud->IsInventoryVisible()) << "opening the console closes the panel";
    rig.Press({"Tab"});
    EXPECT_FALSE(rig.hud->IsInventoryVisible()) << "Tab in a line of text opens no panel";
    rig.hud->ToggleInventoryVisibility(true);
    rig.Press({"Escape"});
    EXPECT_FALSE(rig.hud->IsConsoleVisible());
    EXPECT_FALSE(rig.hud->IsInventoryVisible());
}

TEST_F(ConsoleSession, DebugWindowFramesCounterAndTheirKeys) {
    rig.Press({"F2"});
    EXPECT_TRUE(rig.hud->IsDebugVisible());
    EXPECT_NE(rig.Text("Debug/Scroll View/Viewport/DebugText").text.find("Player Position: X=<color=yellow>8.00</color>"),
              std::string::npos)
        << rig.Text("Debug/Scroll View/Viewport/DebugText").text;
    rig.hud->SubmitConsoleLine("/debug");
    EXPECT_FALSE(rig.hud->IsDebugVisible());
    const bool before = rig.hud->IsFpsVisible();
    rig.PressKey(Key::F8);
    EXPECT_NE(rig.hud->IsFpsVisible(), before);
}

TEST_F(ConsoleSession, TheFrameCounterStartsLowThenShowsHalfSecondAveragesYellowBelowThirty) {
    ui::Text& front = rig.Text("FPSShadow/FPSText");
    const ui::Text& shadow = rig.Text("FPSShadow");
    rig.hud->InitUI();  // the counter starts as the world starts it
    rig.Step(31);
    EXPECT_LT(std::stoi(front.text), 5) << "the first value counts 1000 frames that never were";
    const struct {
        double rate;
        const char* shown;
        bool yellow;
    } cases[] = {{29.9, "29", true}, {30, "30", false}, {60, "60", false}};
    for (const auto& c : cases) {
        rig.Step(static_cast<int>(c.rate) + 1, 1.0 / c.rate);  // a whole period or more
        EXPECT_EQ(front.text, c.shown) << c.rate;
        EXPECT_EQ(shadow.text, front.text);
        EXPECT_EQ(front.color.b < 0.5f && front.color.r > 0.5f, c.yellow) << c.rate;
        EXPECT_EQ(front.color.g > 0.9f && front.color.r < 0.1f, !c.yellow) << c.rate;
    }
}

TEST_F(ConsoleSession, TheLoadingPanelShowsItsCaptionAndClampedProgress) {
    const Transform& bar = rig.Find("InitPanel/Box/Progress")->transform();
    rig.hud->ToggleInitializationPanel(true, "Loading", 0.25f);
    EXPECT_TRUE(rig.Shown("InitPanel"));
    EXPECT_EQ(rig.Text("InitPanel/StatusText").text, "Loading");
    EXPECT_FLOAT_EQ(bar.localScale().x, 0.25f);
    rig.hud->ToggleInitializationPanel(true, "More", 7);
    EXPECT_FLOAT_EQ(bar.localScale().x, 1);
    rig.hud->ToggleInitializationPanel(false, "ignored", -1);
    EXPECT_FALSE(rig.Shown("InitPanel"));
    EXPECT_FLOAT_EQ(bar.localScale().x, 0);
    EXPECT_EQ(rig.Text("InitPanel/StatusText").text, "More") << "hiding leaves the caption";
    rig.hud->ToggleLocalizedInitializationPanel(true, voxel::TextType::LoadWorld, 0.5f);
    EXPECT_EQ(rig.Text("InitPanel/StatusText").text, "Loading world...");
}

TEST_F(ConsoleSession, CompositeMessagesReadAsThePlayerSeesThem) {
    rig.hud->AddGetItemsMessage(3, "Bomb", 2, true, false);
    EXPECT_EQ(messages.back(), "Got: 3x Bomb") << "3.0 prints as 3";
    rig.hud->AddGetItemsMessage(0.5f, "Unknown thing", 2, true, false);
    EXPECT_EQ(messages.back(), "Got: 0.5x Unknown thing");
    rig.hud->AddPlayerMessage("<color=yellow>Bob</color>", voxel::TextType::PlayerJoined, 4, false, false);
    EXPECT_EQ(messages.back(), "<color=yellow>Bob</color> has joined the game");
}

TEST_F(ConsoleSession, WithItsPiecesGoneTheHudDoesNothingAndNeverFails) {
    for (const char* piece : {"Console", "Status", "Debug", "InitPanel", "FPSShadow", "Inventory", "QuickBar", "SelectedItem"})
        Destroy(rig.Find(piece));
    rig.Step();
    rig.hud->InitUI();
    rig.hud->ToggleConsoleVisibility(true);
    rig.hud->AddMessage("nobody reads this", 4, true, true);
    rig.hud->SubmitConsoleLine("/help");
    rig.hud->ToggleInitializationPanel(true, "x", 0.5f);
    rig.hud->ToggleDebugWindow(true);
    rig.hud->ToggleInventoryVisibility(true);
    rig.hud->InventoryNextPage();
    rig.hud->InventoryPreviousPage();
    rig.hud->ShowSelectedItem({});
    for (const char* key : {"F1", "F2", "Tab", "Escape"}) rig.Press({key});
    rig.PressKey(Key::F8);
    EXPECT_FALSE(rig.hud->IsConsoleVisible());
    EXPECT_FALSE(rig.hud->IsDebugVisible());
}

}  // namespace
}  // namespace qs::test
