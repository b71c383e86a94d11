// LAN discovery as the lobby sees it: hosts advertise over UDP on 127.255.255.255, the menu
// keeps one answer per server id and one list entry per server, a bounded list however many
// answer, and forgets servers that went quiet.
#include "game/hosting/server_discovery_menu.h"
#include "engine/ui/text.h"
#include "game/hosting/server_connect_button.h"
#include "net/memory_transport.h"
#include "net/network_discovery.h"
#include "support/free_port.h"
#include "support/loopback_enet.h"
#include "support/loopback_udp.h"
#include "support/net_session.h"

#include <gtest/gtest.h>

#include <random>

namespace qs::test {
namespace {

using game::ServerConnectButton;
using game::ServerDiscoveryMenu;

// Hosts and seeker share this setup and, above all, the port, because requests sent to another
// port would not reach the hosts. The request interval of 0.1 s gives a search several rounds of
// answers within a short test.
NetPeerOptions WithDiscovery(std::uint16_t port) {
    NetPeerOptions o;
    o.registerContent = [](Runtime& r) {
        // The menu makes its list entries from this template, whose name must match the
        // ServerButton set below. The tests read the child's text through the button's
        // ButtonLabel.
        r.templates().Register("ServerEntry", [](GameObject& entry) {
            entry.AddComponent<ServerConnectButton>();
            entry.scene().CreateObject("Label", &entry.transform()).AddComponent<ui::Text>();
        });
    };
    o.extend = [port](GameObject& go) {
        auto& d = go.AddComponent<net::NetworkDiscovery>();
        d.settings.port = port;
        d.settings.broadcastAddress = "127.255.255.255";
        d.settings.requestInterval = 0.1f;
        go.AddComponent<ServerDiscoveryMenu>().ServerButton = "ServerEntry";
    };
    return o;
}

ServerDiscoveryMenu& MenuOf(TestRuntime& t) { return *ManagerOf(t).GetComponent<ServerDiscoveryMenu>(); }

// Two hosts and a searcher on one machine: group[0] and group[1] advertise, and group[2] searches.
// The game connection runs over the in-memory network, while discovery uses real UDP sockets,
// which is why the waits for answers are bounded by SOCKET_FRAMES.
class DiscoveryMenu : public ::testing::Test {
protected:
    void SetUp() override {
        // The port is chosen anew in each SetUp, before any peer is built, because WithDiscovery
        // copies it into the peers' settings.
        port = FreeUdpPort();
        auto network = net::MemoryNetwork::Create();
        for (const char* name : {"hostA", "hostB"}) {
            // Hosts that stay in the lobby scene, so a joining seeker keeps its browser window.
            AddNetPeer(group, name, network, WithDiscovery(port)).onlineScene.clear();
            ASSERT_TRUE(MenuOf(group[group.size() - 1]).StartHost());
        }
        AddNetPeer(group, "seeker", network, WithDiscovery(port));
        window = &seeker()->scenes().Active().CreateObject("ServerBrowser");
    }
    TestRuntime& seeker() { return group[2]; }
    // Reads the window's children afresh on each call. Entries vanish when their server is
    // forgotten, so the pointers should not be kept across a step.
    std::vector<ServerConnectButton*> Entries() {
        std::vector<ServerConnectButton*> out;
        for (Transform* child : window->transform().children()) out.push_back(child->gameObject().GetComponent<ServerConnectButton>());
        return out;
    }
    std::uint16_t port = 0;
    RuntimeGroup group;
    GameObject* window = nullptr;
};

TEST_F(DiscoveryMenu, TwoHostsGiveExactlyTwoEntriesLabelledWithTheirAddress) {
    MenuOf(seeker()).StartDiscovery(window);
    ASSERT_TRUE(group.StepUntil([&] { return Entries().size() == 2; }, SOCKET_FRAMES));
    // Repeated answers: still one entry and one answer per server.
    group.Step(60);
    ASSERT_EQ(Entries().size(), 2u);
    EXPECT_EQ(MenuOf(seeker()).discoveredServers.size(), 2u);
    // A set drops duplicates, so two entries for the same server would leave one id here and fail
    // the comparison with the two hosts' own ids.
    std::set<std::int64_t> ids;
    for (ServerConnectButton* e : Entries()) {
        ids.insert(e->serverID);
        EXPECT_EQ(e->hostName, "127.0.0.1");
        ASSERT_TRUE(e->ButtonLabel);
        EXPECT_EQ(e->ButtonLabel->text, "127.0.0.1");
    }
    EXPECT_EQ(ids, (std::set<std::int64_t>{ManagerOf(group[0]).GetComponent<net::NetworkDiscovery>()->serverId(),
                                           ManagerOf(group[1]).GetComponent<net::NetworkDiscovery>()->serverId()}));
}

TEST_F(DiscoveryMenu, ANewSearchStartsFromAnEmptyList) {
    MenuOf(seeker()).StartDiscovery(window);
    ASSERT_TRUE(group.StepUntil([&] { return MenuOf(seeker()).discoveredServers.size() == 2; }, SOCKET_FRAMES));
    MenuOf(seeker()).StartDiscovery(window);
    // No step lies between the second StartDiscovery and this check, so the old answers must be
    // cleared inside the call itself and not on a later frame.
    EXPECT_TRUE(MenuOf(seeker()).discoveredServers.empty());
    ASSERT_TRUE(group.StepUntil([&] { return MenuOf(seeker()).discoveredServers.size() == 2; }, SOCKET_FRAMES));
}

TEST_F(DiscoveryMenu, TheListStaysAsItIsWhileAModeRuns) {
    MenuOf(seeker()).StartDiscovery(window);
    ManagerOf(seeker()).networkPort = ServerOf(group[0]).port();
    // The client starts before a single step has run, so no entry can have been made earlier. The
    // search goes on collecting answers, which gives two known servers, but the window is not
    // filled while the client mode is active.
    ASSERT_TRUE(ManagerOf(seeker()).StartClient());
    group.Step(120);
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(MenuOf(seeker()).discoveredServers.size(), 2u);
}

TEST_F(DiscoveryMenu, AStoppedServerNoLongerAnswers) {
    ManagerOf(group[1]).StopHost();
    group.Step(2);
    MenuOf(seeker()).StartDiscovery(window);
    ASSERT_TRUE(group.StepUntil([&] { return !Entries().empty(); }, SOCKET_FRAMES));
    // Both hosts used the same discovery port. The extra frames give the stopped one time to show
    // up late, since a single entry right after the wait could just mean that the second answer
    // was slower.
    group.Step(60);
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(DiscoveryMenu, TenThousandSpoofedServersLeaveABoundedListThatKeepsTheRealOnes) {
    ServerDiscoveryMenu& menu = MenuOf(seeker());
    menu.StartDiscovery(window);
    // Both real servers must be listed before the flood begins. A full list turns newcomers away,
    // so real servers arriving late would find no place.
    ASSERT_TRUE(group.StepUntil([&] { return Entries().size() == 2; }, SOCKET_FRAMES));
    const std::set<std::int64_t> real{ManagerOf(group[0]).GetComponent<net::NetworkDiscovery>()->serverId(),
                                      ManagerOf(group[1]).GetComponent<net::NetworkDiscovery>()->serverId()};

    // Answers nobody asked for, each from a "different server", straight at the searcher's socket.
    LoopbackUdp spoofer;
    // The searcher's own port, not the shared discovery port, is where answers arrive. It is read
    // after StartDiscovery and must not be zero.
    const std::uint16_t searchPort = ManagerOf(seeker()).GetComponent<net::NetworkDiscovery>()->searchPort();
    ASSERT_NE(searchPort, 0);
    // Sending 32 a frame stays at half of what the searcher reads, so datagrams do not pile up in
    // the socket and room remains for the real answers. Of 10000, 312 full batches take 9984, and
    // the last 16 are read in the steps after the loop.
    constexpr int SPOOFED = 10000, PER_FRAME = 32;  // the searcher reads 64 datagrams a frame
    for (int i = 0; i < SPOOFED; ++i) {
        ASSERT_TRUE(spoofer.SendTo(searchPort, net::discovery_wire::EncodeAnswer(1000000 + i, "quarrystead://:7000")));
        if (i % PER_FRAME == PER_FRAME - 1) group.Step();
    }
    group.Step(3);
    // With a bound of 256, the two real servers and 254 spoofed ones fill the list. The window
    // must follow the same bound, or it would grow although the map does not.
    EXPECT_EQ(menu.discoveredServers.size(), ServerDiscoveryMenu::MAX_LISTED_SERVERS);
    EXPECT_EQ(Entries().size(), ServerDiscoveryMenu::MAX_LISTED_SERVERS);
    for (std::int64_t id : real) EXPECT_TRUE(menu.discoveredServers.count(id)) << "a real server stays listed";
    // Thousands of answers meet a full list, yet the log gets one line and not one per answer.
    EXPECT_EQ(seeker().log.Count(LogLevel::Warning,
                                 "LAN discovery: 256 servers listed; further servers are ignored "
                                 "until some go quiet"),
              1);

    // The spoofed ones fall quiet and go; the real ones keep answering and stay.
    ASSERT_TRUE(group.StepUntil([&] { return menu.discoveredServers.size() == 2; }, 200, 0.1));
    group.Step();
    EXPECT_EQ(Entries().size(), 2u);
    std::set<std::int64_t> left;
    for (const auto& [id, answer] : menu.discoveredServers) left.insert(id);
    EXPECT_EQ(left, real);
}

TEST_F(DiscoveryMenu, AServerNotHeardFromIsForgottenAfterTheTimeout) {
    ServerDiscoveryMenu& menu = MenuOf(seeker());
    menu.StartDiscovery(window);
    ASSERT_TRUE(group.StepUntil([&] { return Entries().size() == 2; }, SOCKET_FRAMES, 0.1));
    const std::int64_t stays = ManagerOf(group[0]).GetComponent<net::NetworkDiscovery>()->serverId();
    ManagerOf(group[1]).StopHost();
    const double stoppedAt = seeker()->clock().realtimeSinceStartup();

    // Its last answer came at most a request or two before it stopped.
    group.Step(static_cast<int>((menu.forgetAfter - 1) / 0.1), 0.1);
    EXPECT_EQ(menu.discoveredServers.size(), 2u) << "kept until the timeout";
    ASSERT_TRUE(group.StepUntil([&] { return menu.discoveredServers.size() == 1; }, 50, 0.1));
    // The age of an answer is looked at once per step, so forgetting may come up to one step of
    // 0.1 s late. The remaining 0.01 absorbs rounding.
    EXPECT_LE(seeker()->clock().realtimeSinceStartup(), stoppedAt + menu.forgetAfter + 0.11);
    EXPECT_TRUE(menu.discoveredServers.count(stays));
    group.Step();
    ASSERT_EQ(Entries().size(), 1u);
    EXPECT_EQ(Entries()[0]->serverID, stays);
}

TEST(ServerConnectButton, ShowsItsHostAndSwitchesItselfOffOnce) {
    TestRuntime t;
    GameObject& entry = t->scenes().Active().CreateObject("Entry");
    // Host name and label child are both put in place before EndBuild, so the button has them by
    // the time the first step runs.
    entry.BeginBuild();
    auto& button = entry.AddComponent<ServerConnectButton>();
    button.hostName = "10.1.2.3";
    auto& label = t->scenes().Active().CreateObject("Label", &entry.transform()).AddComponent<ui::Text>();
    entry.EndBuild();
    t.Step();
    EXPECT_EQ(label.text, "10.1.2.3");
    button.OnClick();
    EXPECT_FALSE(button.enabled());
    // A second click must leave the button off. If OnClick toggled the state, this call would
    // switch it on again.
    button.OnClick();
    EXPECT_FALSE(button.enabled());
}

}  // namespace
}  // namespace qs::test
