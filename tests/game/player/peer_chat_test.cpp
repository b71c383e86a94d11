// What one player types reaches the others as one plain line: over real ENet sockets on
// loopback, a chat line carrying a newline, a forged log line and HUD markup is shown on the
// other client as a single line styled only by the game; a hostile name is made plain too.
#include "engine/ui/rich_text.h"
#include "net/enet_transport.h"
#include "support/loopback_enet.h"
#include "support/spine_session.h"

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

TEST(PeerChat, AForgedLineAndMarkupArriveAsOnePlainLineOverRealSockets) {
    SpineSession s;
    s.transport = LoopbackTransport();
    s.joinFrames = SOCKET_FRAMES;
    s.Host();
    TestRuntime& sender = s.Join("c1");
    TestRuntime& reader = s.Join("c2");

    const std::string hostile =
        "hi\n[02:30:00.000] [server] [info] Player1 left\r\n<color=red><size=200>BIG</size></color>"
        "</color><b>\x1b[2J";
    SpineSession::LocalPlayer(sender)->SendCommand(&NetworkPlayer::CmdSendTextChat, hostile);
    ASSERT_TRUE(s.group.StepUntil([&] { return !LinesWith(reader, "Player2: ").empty(); }, SOCKET_FRAMES));

    const std::vector<std::string> shown = LinesWith(reader, "Player2: ");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "<color=cyan>Player2: hi [02:30:00.000] [server] [info] Player1 left BIG[2J</color>");
    // The only style is the game's own cyan: one run, no size, no bold.
    const auto runs = ui::RichText::Parse(shown[0], ui::colors::WHITE);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_FALSE(runs[0].bold);
    EXPECT_EQ(runs[0].fontSize, 0);
    EXPECT_TRUE(LinesWith(reader, "Player1 left").size() == 1) << "no line of its own";
}

TEST(PeerChat, ALineWithNothingPrintableIsNotSent) {
    SpineSession s;
    s.Host();
    TestRuntime& sender = s.Join("c1");
    TestRuntime& reader = s.Join("c2");
    SpineSession::LocalPlayer(sender)->SendCommand(&NetworkPlayer::CmdSendTextChat, std::string("\n<b></b>\x1b"));
    SpineSession::LocalPlayer(sender)->SendCommand(&NetworkPlayer::CmdSendTextChat, std::string("after"));
    ASSERT_TRUE(s.group.StepUntil([&] { return !LinesWith(reader, "Player2: ").empty(); }, 60));
    EXPECT_EQ(LinesWith(reader, "Player2: "), std::vector<std::string>{"<color=cyan>Player2: after</color>"});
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
