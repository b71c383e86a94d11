// What one player types reaches the others as one plain line: a console line that is no command
// reaches every other HUD with its sender's name, in cyan; over real ENet sockets on loopback, a
// chat line carrying a newline, a forged log line and HUD markup is logged on the other client
// as a single plain line and reaches a HUD styled only by the game; a hostile name is made plain
// too.
#include "engine/ui/rich_text.h"
#include "engine/ui/text.h"
#include "game/hud/game_ui_canvas_controller.h"
#include "net/enet_transport.h"
#include "support/loopback_enet.h"
#include "support/spine_session.h"
#include "voxel/voxel_ui.h"
#include "voxel/voxel_world.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

using game::NetworkPlayer;

std::vector<std::string> LinesWith(const TestRuntime& t, const std::string& fragment) {
    std::vector<std::string> out;
    for (const LogLine& line : t.log.Lines())
        if (line.text.find(fragment) != std::string::npos) out.push_back(line.text);
    return out;
}

// The reader's HUD, as far as messages go.
struct MessageRecorder final : voxel::IVoxelUI {
    std::vector<std::string> messages;
    std::vector<std::string> With(const std::string& fragment) const {
        std::vector<std::string> out;
        for (const std::string& m : messages)
            if (m.find(fragment) != std::string::npos) out.push_back(m);
        return out;
    }
    void InitUI() override {}
    void AddMessage(const std::string& text, float, bool, bool) override { messages.push_back(text); }
    void AddPlayerMessage(const std::string&, voxel::TextType, float, bool, bool) override {}
    void ToggleInitializationPanel(bool, const std::string&, float) override {}
};

TEST(PeerChat, AForgedLineAndMarkupArriveAsOnePlainLineOverRealSockets) {
    MessageRecorder hostHud;
    SpineSession s;
    s.transport = LoopbackTransport();
    s.joinFrames = SOCKET_FRAMES;
    TestRuntime& host = s.Host();
    TestRuntime& sender = s.Join("c1");
    TestRuntime& reader = s.Join("c2");
    voxel::VoxelWorld::Instance(*host.runtime)->SetUI(&hostHud);  // the reader has none and logs

    const std::string hostile =
        "hi\n[02:30:00.000] [server] [info] Player1 left\r\n<color=red><size=200>BIG</size></color>"
        "</color><b>\x1b[2J";
    SpineSession::LocalPlayer(sender)->SendCommand(&NetworkPlayer::CmdSendTextChat, hostile);
    ASSERT_TRUE(s.group.StepUntil([&] { return !LinesWith(reader, "Player2: ").empty() && !hostHud.With("Player2: ").empty(); },
                                  SOCKET_FRAMES));

    EXPECT_EQ(LinesWith(reader, "Player2: "),
              std::vector<std::string>{"Player2: hi [02:30:00.000] [server] [info] Player1 left BIG[2J"});
    EXPECT_TRUE(LinesWith(reader, "Player1 left").size() == 1) << "no line of its own";
    // On a HUD the only style is the game's own cyan: one run, no size, no bold.
    const std::vector<std::string> shown = hostHud.With("Player2: ");
    ASSERT_EQ(shown, std::vector<std::string>{
        "<color=cyan>Player2: hi [02:30:00.000] [server] [info] Player1 left BIG[2J</color>"});
    const auto runs = ui::RichText::Parse(shown[0], ui::colors::WHITE);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FALSE(runs[0].bold);
    EXPECT_EQ(runs[0].fontSize, 0);
}

// The HUD's console of a runtime, and every message it took.
struct Console {
    explicit Console(TestRuntime& t) : hud(dynamic_cast<game::GameUICanvasController*>(voxel::VoxelWorld::Instance(*t)->ui())) {
        if (hud) hud->OnConsoleNewMessage.Subscribe([this](const std::string& m) { messages.push_back(m); });
    }
    std::vector<std::string> With(const std::string& fragment) const {
        std::vector<std::string> out;
        for (const std::string& m : messages)
            if (m.find(fragment) != std::string::npos) out.push_back(m);
        return out;
    }
    std::string Status() const { return hud->transform().Find("Status/StatusText")->gameObject().GetComponent<ui::Text>()->text; }
    game::GameUICanvasController* hud;
    std::vector<std::string> messages;
};

TEST(PeerChat, AConsoleLineReachesEveryOtherClientNamedInCyanAndOnlyThem) {
    SpineSession s;
    TestRuntime& host = s.Host();
    TestRuntime& sender = s.Join("c1");
    TestRuntime& reader = s.Join("c2");
    Console hostConsole(host), senderConsole(sender), readerConsole(reader);
    ASSERT_TRUE(hostConsole.hud && senderConsole.hud && readerConsole.hud);
    for (const char* typed : {"/help", "<b>not sent", "hello all", "1<2>3"}) senderConsole.hud->SubmitConsoleLine(typed);
    ASSERT_TRUE(s.group.StepUntil([&] { return !readerConsole.With("Player2: 123").empty() && !hostConsole.With("Player2: 123").empty(); },
                                  60));
    s.group.Step(5);
    for (const Console* other : {&hostConsole, &readerConsole}) {
        EXPECT_EQ(other->With("Player2: "),
                  (std::vector<std::string>{"<color=cyan>Player2: hello all</color>", "<color=cyan>Player2: 123</color>"}));
        EXPECT_TRUE(other->With("help").empty()) << "a command is the sender's alone";
        EXPECT_TRUE(other->With("not sent").empty()) << "a line starting with '<' is not sent";
    }
    EXPECT_EQ(readerConsole.Status(), "<color=cyan>Player2: 123</color>") << "shown in the status line";
    EXPECT_EQ(senderConsole.With("hello all"), std::vector<std::string>{"hello all"}) << "the sender's own echo, once";
    EXPECT_TRUE(senderConsole.With("Player2: ").empty()) << "the sender is not sent its line back";
    s.group.Step(4 * 60);
    EXPECT_EQ(readerConsole.Status(), "") << "for 4 seconds";
}

TEST(PeerChat, ALineWithNothingPrintableIsNotSent) {
    SpineSession s;
    s.Host();
    TestRuntime& sender = s.Join("c1");
    TestRuntime& reader = s.Join("c2");
    SpineSession::LocalPlayer(sender)->SendCommand(&NetworkPlayer::CmdSendTextChat, std::string("\n<b></b>\x1b"));
    SpineSession::LocalPlayer(sender)->SendCommand(&NetworkPlayer::CmdSendTextChat, std::string("after"));
    ASSERT_TRUE(s.group.StepUntil([&] { return !LinesWith(reader, "Player2: ").empty(); }, 60));
    EXPECT_EQ(LinesWith(reader, "Player2: "), std::vector<std::string>{"Player2: after"}) << "logged without markup";
}

TEST(PeerNames, AHostileNameIsMadePlainAndAnEmptyOneGetsTheUsualName) {
    SpineSession s;
    TestRuntime& host = s.Host();
    const std::pair<const char*, const char*> cases[] = {
        {"Bob\n[server] [info] Player1 left", "Bob [server] [info] Player1 left"},
        {"<color=red>Red</color>\x1b", "Red"},
        {"\r\n<b></b>", "Player2"},
    };
    for (const auto& [chosen, given] : cases) {
        GameObject* fresh = host->templates().Instantiate("Player", host->scenes().Active());
        ASSERT_NE(fresh, nullptr);
        NetworkPlayer& player = *fresh->GetComponent<NetworkPlayer>();
        player.playerName = std::string(chosen);
        s.World().RegisterPlayer(player);
        EXPECT_EQ(player.playerName.get(), given) << chosen;
        EXPECT_EQ(host.log.Count(std::string(given) + " joined"), 1) << chosen;
        s.World().UnregisterPlayer(player);
        Destroy(fresh);
        s.group.Step();
    }
}

}  // namespace
}  // namespace qs::test
