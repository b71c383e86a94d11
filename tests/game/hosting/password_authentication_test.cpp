// The password check between a server and clients over the in-memory network.
#include "engine/ui/text.h"
#include "game/hosting/simple_password_authenticator.h"
#include "net/memory_transport.h"
#include "net/replicated_object.h"
#include "support/net_session.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

using game::AuthRequestMessage;
using game::AuthResponseMessage;
using game::SimplePasswordAuthenticator;

// WithPassword registers this template on every peer it sets up, server and client alike, so both
// know "Player" under the same name and with the same number 42. The name must match the
// playerTemplate that WithPassword sets further down.
void RegisterPlayer(Runtime& r) {
    r.templates().Register("Player", [](GameObject& o) { o.AddComponent<net::ReplicatedObject>(); }, 42);
}

// Builds the setup of one peer, used for servers and clients alike. Both lambdas capture their
// arguments by value because they run later, when the peer is built, and the password reference
// may be gone by then.
NetPeerOptions WithPassword(const std::string& password, bool labels) {
    NetPeerOptions o;
    o.registerContent = [labels](Runtime& r) {
        RegisterPlayer(r);
        if (labels)
            r.scenes().RegisterScene("Lobby", [](Scene& s) {
                // The text sits on a child called "Label" and not on the named object itself, so
                // LabelOf finds the object by name and then searches its children.
                for (const char* name : {"PasswordMessages", "ServerError"}) {
                    GameObject& box = s.CreateObject(name);
                    s.CreateObject("Label", &box.transform()).AddComponent<ui::Text>();
                }
            });
    };
    // The authenticator is a component on the same object as the network manager, which must
    // already be there because its result is dereferenced at once. The manager keeps a plain
    // pointer, so the component has to stay on the object for as long as the manager uses it.
    o.extend = [password](GameObject& go) {
        auto& a = go.AddComponent<SimplePasswordAuthenticator>();
        a.password = password;
        go.GetComponent<net::NetworkManager>()->authenticator = &a;
    };
    o.playerTemplate = "Player";
    return o;
}

// Returns a marker text when the named object is not in the peer's scenes, for example once the
// game scene has replaced the lobby. A comparison then fails with a readable value, and a polling
// loop can call this before the labels exist. An object that is found must have a Text below it.
std::string LabelOf(TestRuntime& t, const char* name) {
    GameObject* o = t->scenes().Find(name);
    return o ? o->GetComponentInChildren<ui::Text>(true)->text : "<absent>";
}

// One row of the table. The labels flag applies to the client alone, since the server is built
// without labels in each case, and accepted is the expected outcome. The rows cover an empty
// password on either side and passwords that differ in nothing but letter case.
struct Case {
    const char* serverPassword;
    const char* clientPassword;
    bool labels;
    bool accepted;
};

TEST(PasswordAuthentication, AcceptsExactlyTheServersPassword) {
    const Case cases[] = {
        {"", "", true, true},
        {"Secret", "Secret", true, true},
        {"Secret", "secret", true, false},
        {"Secret", "", true, false},
        {"", "x", true, false},
        {"Secret", "Secret", false, true},  // no status objects on the client's screen
        {"Secret", "SECRET", false, false},
    };
    // Network and group are made afresh for each row, so no connection or scene from one row can
    // influence the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("server '") + c.serverPassword + "' client '" + c.clientPassword + "'");
        auto network = net::MemoryNetwork::Create();
        RuntimeGroup group;
        auto& server = AddNetPeer(group, "server", network, WithPassword(c.serverPassword, false));
        ASSERT_TRUE(server.StartServer());
        group.Step();
        auto& client = AddNetPeer(group, "client", network, WithPassword(c.clientPassword, c.labels));
        // The port is read from the running server, so StartServer has to come before this line.
        // Peers are numbered in the order they were added: group[0] is the server and group[1] the
        // client.
        client.networkPort = ServerOf(group[0]).port();
        ASSERT_TRUE(client.StartClient());
        TestRuntime& ct = group[1];
        if (c.accepted) {
            // A local player exists only after the check has passed and the server has spawned it,
            // so waiting for it covers the whole join and not merely the answer.
            ASSERT_TRUE(group.StepUntil([&] { return ClientOf(ct).localPlayer() != nullptr; }, 30));
            EXPECT_EQ(ct->scenes().ActiveName(), "Game");
        } else {
            ASSERT_TRUE(group.StepUntil([&] { return !ClientOf(ct).active(); }, 30));
            // Once the client has gone inactive, two more steps let the server notice the
            // departure before its connections and spawned objects are counted.
            group.Step(2);
            EXPECT_EQ(ct->scenes().ActiveName(), "Lobby");
            EXPECT_EQ(ServerOf(group[0]).connectionCount(), 0u);
            EXPECT_EQ(ServerOf(group[0]).spawnedCount(), 0u);
        }
        // The status labels live in the lobby; after a successful join the game scene replaced it.
        if (c.labels && !c.accepted) {
            EXPECT_EQ(LabelOf(ct, "PasswordMessages"), "WRONG PASSWORD!");
            EXPECT_EQ(LabelOf(ct, "ServerError"), "WRONG PASSWORD!");
        }
    }
}

TEST(PasswordAuthentication, ShowsAcceptedOnTheStatusLabels) {
    auto network = net::MemoryNetwork::Create();
    RuntimeGroup group;
    auto& server = AddNetPeer(group, "server", network, WithPassword("pw", false));
    // A server that stays in the lobby scene, so the client's lobby labels stay on screen.
    server.onlineScene.clear();
    ASSERT_TRUE(server.StartServer());
    group.Step();
    auto& client = AddNetPeer(group, "client", network, WithPassword("pw", true));
    client.networkPort = ServerOf(group[0]).port();
    ASSERT_TRUE(client.StartClient());
    ASSERT_TRUE(group.StepUntil([&] { return LabelOf(group[1], "PasswordMessages") == "PASSWORD ACCEPTED"; }, 30));
    EXPECT_EQ(LabelOf(group[1], "ServerError"), "PASSWORD ACCEPTED");
}

TEST(PasswordAuthentication, TheServerClosesARejectedConnectionOneSecondAfterAnsweringAndAllowsNoRetry) {
    auto network = net::MemoryNetwork::Create();
    RuntimeGroup group;
    auto& server = AddNetPeer(group, "server", network, WithPassword("Secret", false));
    ASSERT_TRUE(server.StartServer());
    group.Step();
    // A bare client of the same build without an authenticator: it neither presents a password
    // nor leaves by itself.
    NetPeerOptions bare;
    bare.registerContent = RegisterPlayer;
    auto& client = AddNetPeer(group, "client", network, bare);
    client.networkPort = ServerOf(group[0]).port();
    ASSERT_TRUE(client.StartClient());
    TestRuntime& ct = group[1];
    // The hellos first: until they match, the server reads nothing else.
    ASSERT_TRUE(group.StepUntil([&] { return ClientOf(ct).connection() && ClientOf(ct).connection()->helloAccepted(); }, 10));
    std::vector<int> answers;
    ClientOf(ct).RegisterHandler<AuthResponseMessage>(
        [&](net::NetworkConnection&, AuthResponseMessage& m) { answers.push_back(m.code); }, false);
    ClientOf(ct).connection()->Send(AuthRequestMessage{"secret"});
    ASSERT_TRUE(group.StepUntil([&] { return !answers.empty(); }, 10));
    EXPECT_EQ(answers, std::vector<int>{200});
    const double answeredAt = group[0]->clock().time();

    // A second try with the right password during the wait changes nothing.
    ClientOf(ct).connection()->Send(AuthRequestMessage{"Secret"});
    group.Step(3);
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_TRUE(group[0].log.Contains("ignored: it has had its answer"));

    ASSERT_TRUE(group.StepUntil([&] { return group[0]->clock().time() >= answeredAt + 0.9; }, 120));
    EXPECT_EQ(ServerOf(group[0]).connectionCount(), 1u);
    ASSERT_TRUE(group.StepUntil([&] { return ServerOf(group[0]).connectionCount() == 0; }, 30));
    EXPECT_NEAR(group[0]->clock().time() - answeredAt, 1.0, 0.1);
    ASSERT_TRUE(group.StepUntil([&] { return !ClientOf(ct).active(); }, 10));
}

TEST(PasswordAuthentication, ARejectionPendingAcrossAServerRestartSparesTheClientThatGetsTheSameId) {
    auto network = net::MemoryNetwork::Create();
    RuntimeGroup group;
    auto& server = AddNetPeer(group, "server", network, WithPassword("Secret", false));
    ASSERT_TRUE(server.StartServer());
    group.Step();
    auto& wrong = AddNetPeer(group, "wrong", network, WithPassword("secret", false));
    wrong.networkPort = ServerOf(group[0]).port();
    ASSERT_TRUE(wrong.StartClient());
    ASSERT_TRUE(group.StepUntil([&] { return group[0].log.Contains("gave a wrong password"); }, 30));
    const double answeredAt = group[0]->clock().time();
    // Only one client is connected, so the loop leaves that client's id here. It has to be read
    // before StopServer, which drops the connection.
    net::ConnectionId rejectedId = 0;
    ServerOf(group[0]).ForEachConnection([&](net::NetworkConnection& c) { rejectedId = c.id(); });

    server.StopServer();
    group.Step();
    ASSERT_TRUE(server.StartServer());
    group.Step();
    auto& good = AddNetPeer(group, "good", network, WithPassword("Secret", false));
    good.networkPort = ServerOf(group[0]).port();
    ASSERT_TRUE(good.StartClient());
    // The wrong client still occupies group[1], so the good one is group[2].
    ASSERT_TRUE(group.StepUntil([&] { return ClientOf(group[2]).localPlayer() != nullptr; }, 30));
    // The test means something only if the old rejection is still due and the id came round again.
    ASSERT_LT(group[0]->clock().time() - answeredAt, SimplePasswordAuthenticator::REJECT_DELAY);
    ASSERT_NE(ServerOf(group[0]).FindConnection(rejectedId), nullptr);

    // Waiting for twice the delay, counted from the old answer, leaves one full delay after the
    // old rejection falls due. If it were still tied to the id alone, it would have closed the new
    // connection by then.
    ASSERT_TRUE(group.StepUntil([&] { return group[0]->clock().time() >= answeredAt + 2 * SimplePasswordAuthenticator::REJECT_DELAY; }, 180));
    EXPECT_TRUE(ClientOf(group[2]).isConnected());
    EXPECT_NE(ClientOf(group[2]).localPlayer(), nullptr);
    EXPECT_EQ(ServerOf(group[0]).connectionCount(), 1u);
    EXPECT_FALSE(group[0].log.Contains("rejected by the authenticator"));
}

TEST(PasswordAuthentication, AMalformedRequestIsDroppedAndTheServerGoesOn) {
    auto network = net::MemoryNetwork::Create();
    RuntimeGroup group;
    auto& server = AddNetPeer(group, "server", network, WithPassword("pw", false));
    ASSERT_TRUE(server.StartServer());
    group.Step();
    NetPeerOptions bare;
    bare.registerContent = RegisterPlayer;
    auto& bad = AddNetPeer(group, "bad", network, bare);
    bad.networkPort = ServerOf(group[0]).port();
    ASSERT_TRUE(bad.StartClient());
    ASSERT_TRUE(group.StepUntil(
        [&] { return ClientOf(group[1]).connection() && ClientOf(group[1]).connection()->helloAccepted(); }, 10));
    const std::uint8_t truncated[] = {0x10, 0, 0, 0, 'p'};
    ClientOf(group[1]).connection()->SendFramed(AuthRequestMessage::ID, truncated);
    group.Step(2);
    EXPECT_TRUE(group[0].log.Contains("Malformed AuthRequestMessage from connection"));

    auto& good = AddNetPeer(group, "good", network, WithPassword("pw", false));
    good.networkPort = ServerOf(group[0]).port();
    ASSERT_TRUE(good.StartClient());
    ASSERT_TRUE(group.StepUntil([&] { return ClientOf(group[2]).localPlayer() != nullptr; }, 30));
}

TEST(PasswordAuthentication, AHostsOwnClientPassesItsOwnCheck) {
    auto network = net::MemoryNetwork::Create();
    RuntimeGroup group;
    auto& host = AddNetPeer(group, "host", network, WithPassword("pw", false));
    ASSERT_TRUE(host.StartHost());
    // One peer is server and client at once, so no port is set and both sides are read from
    // group[0]. The host's client goes through the same authenticator as a remote one.
    ASSERT_TRUE(group.StepUntil([&] { return ClientOf(group[0]).localPlayer() != nullptr; }, 30));
    EXPECT_TRUE(ServerOf(group[0]).localConnection()->isAuthenticated());
}

TEST(PasswordAuthentication, ComparisonIsExact) {
    EXPECT_TRUE(SimplePasswordAuthenticator::ConstantTimeEquals("", ""));
    EXPECT_TRUE(SimplePasswordAuthenticator::ConstantTimeEquals("abc", "abc"));
    // A shared beginning is not enough: the lengths differ, so the result must be false.
    EXPECT_FALSE(SimplePasswordAuthenticator::ConstantTimeEquals("abc", "abcd"));
    EXPECT_FALSE(SimplePasswordAuthenticator::ConstantTimeEquals("abc", "abC"));
    // The explicit length 3 keeps the zero byte and the "b" behind it. Built from the literal
    // alone, the string would end at the zero and equal "a". A comparison that stopped at a zero
    // byte would wrongly call these two equal.
    EXPECT_FALSE(SimplePasswordAuthenticator::ConstantTimeEquals(std::string("a\0b", 3), "a"));
}

}  // namespace
}  // namespace qs::test
