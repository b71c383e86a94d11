// The checks of a call table's rows, through a host and clients on the in-memory network: a
// call whose argument fails is dropped with a line naming the call and the argument, before
// the method runs; the method that asks for the call's context learns who sent it.
#include "net/call_checks.h"
#include "net/memory_transport.h"
#include "net/network_connection.h"
#include "net/networked_component.h"
#include "net/replicated_object.h"
#include "support/net_session.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qs::test {
namespace {

using net::Arg;

// A lamp whose rows use every kind of check; `ran` records every method that ran.
class CheckedLamp : public net::NetworkedComponent {
public:
    // This is not replicated. The check runs where the call arrives, so for a command the server
    // copy's value decides, whatever the client's copy holds.
    std::int32_t ceiling = 10;  // CmdRaise's highest step, read by the row's check from the lamp
    // Also local to each copy, so a test has to set it on the server's lamp for CmdOpen's
    // precondition to see it.
    bool locked = false;
    // Each copy keeps its own list, which tells on which side a method ran.
    std::vector<std::string> ran;
    std::vector<net::ConnectionId> senders;  // of CmdWho, in order

    void CmdAim(glm::vec3, float) { ran.push_back("CmdAim"); }
    void CmdRename(std::string) { ran.push_back("CmdRename"); }
    void CmdRaise(std::int32_t, bool) { ran.push_back("CmdRaise"); }
    void CmdOpen() { ran.push_back("CmdOpen"); }
    // The context comes first and is filled in by the receiving side. Senders pass only the
    // number, and the table row describes only that one as "tag".
    void CmdWho(const net::CallContext& call, std::int32_t) {
        ran.push_back("CmdWho");
        senders.push_back(call.from.id());
    }
    void RpcShow(std::uint8_t) { ran.push_back("RpcShow"); }

    // The table is built on the first call and shared by all lamps. It starts from the base
    // class's table, so inherited calls stay in it, and each row lists its Arg entries in the
    // order of the method's parameters.
    const net::RemoteCallTable* RemoteCalls() const override {
        static const net::RemoteCallTable table =
            net::RemoteCallTable::For<CheckedLamp>(NetworkedComponent::RemoteCalls())
                .Command("CmdAim", &CheckedLamp::CmdAim, Arg("direction", net::Finite()),
                         Arg("power", net::Finite(), net::InRange(0.f, 1.f)))
                .Command("CmdRename", &CheckedLamp::CmdRename, Arg("name", net::NotEmpty(), net::MaxLength(8)))
                .Command("CmdRaise", &CheckedLamp::CmdRaise,
                         Arg("steps", net::AtLeast(0), net::Check{"above the ceiling", [](const CheckedLamp& lamp, std::int32_t steps) {
                                 // The ceiling itself is allowed: with 10, a call for 10 steps
                                 // passes and one for 11 is refused. Negative steps would pass
                                 // this comparison, so AtLeast(0) is needed beside it.
                                 return steps <= lamp.ceiling;
                             }}),
                         Arg("fast"))
                .Command("CmdOpen", &CheckedLamp::CmdOpen,
                         net::Precondition{"lamp locked", [](const CheckedLamp& lamp) { return !lamp.locked; }})
                .Command("CmdWho", &CheckedLamp::CmdWho, {.requiresOwnership = false}, Arg("tag", net::Above(0)))
                .ClientRpc("RpcShow", &CheckedLamp::RpcShow, Arg("level", net::AtMost<std::uint8_t>(4)));
        return &table;
    }
};

// Options registers the template under this id on every peer, so host and clients agree on it.
constexpr std::uint32_t LAMP_ASSET = 1101;

// The host is peer 0 and plays a lamp, and each Join adds a client with a lamp of its own. One
// lamp therefore exists in several runtimes: Own gives its owner's copy, CopyOn another client's
// and OnServer the one where commands run.
class CallChecks : public ::testing::Test {
protected:
    void SetUp() override {
        network = net::MemoryNetwork::Create();
        AddNetPeer(group, "host", network, Options());
        ASSERT_TRUE(ManagerOf(host()).StartHost());
        // Every drop line is asserted here, more than one peer may cause in a second elsewhere.
        ServerOf(host()).connectionLimits.logLinesPerSecond = 100;
        // The host's own player may not exist yet when StartHost returns, so the setup waits for
        // it.
        ASSERT_TRUE(group.StepUntil([&] { return ClientOf(host()).localPlayer() != nullptr; }, 30));
    }
    static NetPeerOptions Options() {
        NetPeerOptions o;
        o.registerContent = [](Runtime& r) {
            r.templates().Register("Lamp", [](GameObject& g) {
                g.AddComponent<net::ReplicatedObject>();
                g.AddComponent<CheckedLamp>();
            }, LAMP_ASSET);
        };
        // With the lamp as player object each client owns one, and can send the commands that
        // require ownership.
        o.playerTemplate = "Lamp";
        return o;
    }
    TestRuntime& host() { return group[0]; }
    TestRuntime& Join(const std::string& name) { return JoinNetPeer(group, name, network, Options()); }
    // Neither this nor the two lookups below test for null, so the player or object must already
    // exist in that runtime.
    static CheckedLamp& Own(TestRuntime& t) { return *ClientOf(t).localPlayer()->GetComponent<CheckedLamp>(); }
    static CheckedLamp& CopyOn(TestRuntime& t, net::NetId id) {
        return *ClientOf(t).FindObject(id)->GetComponent<CheckedLamp>();
    }
    CheckedLamp& OnServer(TestRuntime& t) {
        return *ServerOf(host()).FindObject(Own(t).netId())->GetComponent<CheckedLamp>();
    }

    std::shared_ptr<net::MemoryNetwork> network;
    RuntimeGroup group;
};

TEST_F(CallChecks, AFailedCheckDropsTheCommandNamingTheArgumentAndTheMethodDoesNotRun) {
    TestRuntime& c1 = Join("c1");
    CheckedLamp& own = Own(c1);
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::function<void()> send;
        const char* line;
    };
    // Each case has exactly one bad argument, so the line it expects can name no other.
    const Case cases[] = {
        {[&] { own.SendCommand(&CheckedLamp::CmdAim, glm::vec3(0, inf, 0), 0.5f); },
         "Command CmdAim dropped: argument direction not finite"},
        {[&] { own.SendCommand(&CheckedLamp::CmdAim, glm::vec3(0, 0, 1), nan); },
         "Command CmdAim dropped: argument power not finite"},
        {[&] { own.SendCommand(&CheckedLamp::CmdAim, glm::vec3(0, 0, 1), 1.5f); },
         "Command CmdAim dropped: argument power out of range"},
        {[&] { own.SendCommand(&CheckedLamp::CmdRename, std::string()); }, "Command CmdRename dropped: argument name empty"},
        {[&] { own.SendCommand(&CheckedLamp::CmdRename, std::string(9, 'x')); },
         "Command CmdRename dropped: argument name too long"},
        {[&] { own.SendCommand(&CheckedLamp::CmdRaise, -1, false); }, "Command CmdRaise dropped: argument steps out of range"},
        {[&] { own.SendCommand(&CheckedLamp::CmdRaise, 11, true); },
         "Command CmdRaise dropped: argument steps above the ceiling"},
        {[&] { own.SendCommand(&CheckedLamp::CmdWho, 0); }, "Command CmdWho dropped: argument tag out of range"},
    };
    for (const Case& c : cases) {
        // Counting from the value before the send, and waiting for one more, ties each line to its
        // own call and finishes a case before the next begins.
        const int before = host().log.Count(LogLevel::Warning, c.line);
        c.send();
        ASSERT_TRUE(group.StepUntil([&] { return host().log.Count(LogLevel::Warning, c.line) == before + 1; }, 30)) << c.line;
    }
    // Two later cases also refuse CmdAim, but for the power argument, so this line must still
    // stand at one.
    EXPECT_EQ(host().log.Count(LogLevel::Warning, "Command CmdAim dropped: argument direction not finite"), 1)
        << "each line is about one call";

    // Both arguments bad: the first in parameter order is named.
    own.SendCommand(&CheckedLamp::CmdAim, glm::vec3(nan, 0, 0), 7.0f);
    // The count goes from 1 to 2. A power of 7 is out of range as well, but it is not the one
    // reported.
    ASSERT_TRUE(group.StepUntil(
        [&] { return host().log.Count(LogLevel::Warning, "Command CmdAim dropped: argument direction not finite") == 2; }, 30));

    // A precondition names the state, not an argument; lifting it lets the call through.
    OnServer(c1).locked = true;
    own.SendCommand(&CheckedLamp::CmdOpen);
    ASSERT_TRUE(group.StepUntil([&] { return host().log.Count(LogLevel::Warning, "Command CmdOpen dropped: lamp locked") == 1; }, 30));
    // Ten calls have been refused by now: eight from the table, the aim with two bad arguments and
    // the locked CmdOpen.
    EXPECT_TRUE(OnServer(c1).ran.empty()) << "no refused method ran";

    OnServer(c1).locked = false;
    own.SendCommand(&CheckedLamp::CmdOpen);
    // A power of 1.0, a name of 8 characters and 10 steps each sit exactly on their limit.
    own.SendCommand(&CheckedLamp::CmdAim, glm::vec3(0, 0, 1), 1.0f);
    own.SendCommand(&CheckedLamp::CmdRename, std::string(8, 'x'));
    own.SendCommand(&CheckedLamp::CmdRaise, 10, false);
    ASSERT_TRUE(group.StepUntil([&] { return OnServer(c1).ran.size() == 4; }, 30));
    // The list is compared in order, so the commands must also run in the order they were sent.
    EXPECT_EQ(OnServer(c1).ran, (std::vector<std::string>{"CmdOpen", "CmdAim", "CmdRename", "CmdRaise"}))
        << "the edges of each range pass";
}

TEST_F(CallChecks, AMethodThatTakesTheCallContextLearnsWhichConnectionSentIt) {
    TestRuntime& c1 = Join("c1");
    TestRuntime& c2 = Join("c2");
    const net::NetId id = Own(c1).netId();
    Own(c1).SendCommand(&CheckedLamp::CmdWho, 1);
    // Waiting for the first call before sending the second fixes the order of senders, which is
    // compared below.
    ASSERT_TRUE(group.StepUntil([&] { return OnServer(c1).senders.size() == 1; }, 30));
    // c2 calls on a lamp owned by c1, which works because CmdWho's row sets requiresOwnership to
    // false.
    CopyOn(c2, id).SendCommand(&CheckedLamp::CmdWho, 2);
    ASSERT_TRUE(group.StepUntil([&] { return OnServer(c1).senders.size() == 2; }, 30));

    std::vector<net::ConnectionId> expected;
    for (TestRuntime* client : {&c1, &c2})
        ServerOf(host()).ForEachConnection([&](net::NetworkConnection& c) {
            // A connection is matched to a client by the net id of its player. The identity may be
            // null, so it is tested first. The outer loop puts c1's id before c2's, the order in
            // which they sent.
            if (c.identity() && c.identity()->netId() == Own(*client).netId()) expected.push_back(c.id());
        });
    // Fatal, since the next line indexes both entries.
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_NE(expected[0], expected[1]);
    EXPECT_EQ(OnServer(c1).senders, expected);
}

TEST_F(CallChecks, ACallToClientsIsCheckedWhereItArrives) {
    TestRuntime& c1 = Join("c1");
    CheckedLamp& onServer = OnServer(c1);
    // A level of 9 is above the row's limit of 4. The server still sends it, and the refusal
    // appears in c1's log, not in the host's.
    onServer.SendRpc(&CheckedLamp::RpcShow, std::uint8_t{9});
    ASSERT_TRUE(group.StepUntil([&] { return c1.log.Count(LogLevel::Warning, "RPC RpcShow dropped: argument level out of range") == 1; }, 30));
    EXPECT_TRUE(Own(c1).ran.empty());
    // The limit of 4 itself passes, which also shows that the refused call does not block later
    // ones.
    onServer.SendRpc(&CheckedLamp::RpcShow, std::uint8_t{4});
    ASSERT_TRUE(group.StepUntil([&] { return Own(c1).ran.size() == 1; }, 30));
}

}  // namespace
}  // namespace qs::test
