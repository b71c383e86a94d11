// The protocol check at connect: every kind of difference between two builds changes the
// fingerprint, and over real sockets a client of another build is refused with one line on each
// side naming both, while one of the same build still joins.
#include "net/core_messages.h"
#include "net/memory_transport.h"
#include "net/network_protocol.h"
#include "support/loopback_enet.h"
#include "support/net_session.h"
#include "test_entities.h"

#include <gtest/gtest.h>

#include <set>

namespace qs::test {
namespace {

struct EchoMessage {
    static constexpr net::MessageId ID = net::MessageIdOf("EchoMessage");
    static constexpr const char* NAME = "EchoMessage";
    std::string text;
    template <class S>
    void Fields(S& s) {
        s.Field(text);
    }
};
struct PingMessage {
    static constexpr net::MessageId ID = net::MessageIdOf("PingMessage");
    static constexpr const char* NAME = "PingMessage";
    template <class S>
    void Fields(S&) {}
};
struct WideEchoMessage {  // the same message, one field wider
    static constexpr net::MessageId ID = net::MessageIdOf("EchoMessage");
    static constexpr const char* NAME = "EchoMessage";
    std::string text;
    std::int32_t times = 0;
    template <class S>
    void Fields(S& s) {
        s.Field(text);
        s.Field(times);
    }
};

// One networked class as builds that differ in one thing each could have it.
template <class Brightness = float, class DimArgument = float, bool secretLabel = false, bool targetFlicker = false,
          bool renamed = false>
class LampOf : public net::NetworkedComponent {
public:
    net::SyncField<Brightness> brightness{this, 1};
    net::SyncField<std::string> label{this, "", secretLabel ? net::FieldAudience::Owner : net::FieldAudience::Everyone};
    void CmdDim(DimArgument) {}
    void RpcFlicker() {}
    const net::RemoteCallTable* RemoteCalls() const override {
        static const net::RemoteCallTable table = [] {
            auto rows = net::RemoteCallTable::For<LampOf>(nullptr).Command(renamed ? "CmdDimmer" : "CmdDim", &LampOf::CmdDim);
            if (targetFlicker)
                rows.TargetRpc("RpcFlicker", &LampOf::RpcFlicker);
            else
                rows.ClientRpc("RpcFlicker", &LampOf::RpcFlicker);
            return net::RemoteCallTable(rows);
        }();
        return &table;
    }
};
using Lamp = LampOf<>;

template <class C>
void RegisterLamp(Runtime& r, std::uint32_t assetId = 77) {
    r.templates().Register("Lamp", [](GameObject& o) {
        o.AddComponent<net::ReplicatedObject>();
        o.AddComponent<C>();
    }, assetId);
}

std::uint64_t FingerprintOf(const std::function<void(Runtime&)>& build) {
    TestRuntime t;
    build(*t.runtime);
    return net::NetworkProtocol::Of(*t.runtime).Fingerprint(*t.runtime);
}

TEST(Protocol, EachDifferenceBetweenBuildsChangesTheFingerprint) {
    auto base = [](Runtime& r) {
        RegisterLamp<Lamp>(r);
        net::NetworkProtocol::Of(r).AddMessage<EchoMessage>();
    };
    struct Variant {
        const char* what;
        std::function<void(Runtime&)> build;
    };
    const Variant variants[] = {
        {"a message more", [&](Runtime& r) { base(r); net::NetworkProtocol::Of(r).AddMessage<PingMessage>(); }},
        {"a message's fields", [](Runtime& r) { RegisterLamp<Lamp>(r); net::NetworkProtocol::Of(r).AddMessage<WideEchoMessage>(); }},
        {"a template's asset id", [](Runtime& r) { RegisterLamp<Lamp>(r, 78); net::NetworkProtocol::Of(r).AddMessage<EchoMessage>(); }},
        {"a call's argument type", [](Runtime& r) { RegisterLamp<LampOf<float, std::int32_t>>(r); net::NetworkProtocol::Of(r).AddMessage<EchoMessage>(); }},
        {"a call's kind", [](Runtime& r) { RegisterLamp<LampOf<float, float, false, true>>(r); net::NetworkProtocol::Of(r).AddMessage<EchoMessage>(); }},
        {"a call's name", [](Runtime& r) { RegisterLamp<LampOf<float, float, false, false, true>>(r); net::NetworkProtocol::Of(r).AddMessage<EchoMessage>(); }},
        {"a field's type", [](Runtime& r) { RegisterLamp<LampOf<double>>(r); net::NetworkProtocol::Of(r).AddMessage<EchoMessage>(); }},
        {"a field made owner-only", [](Runtime& r) { RegisterLamp<LampOf<float, float, true>>(r); net::NetworkProtocol::Of(r).AddMessage<EchoMessage>(); }},
        {"a scene's networked class", [&](Runtime& r) { base(r); net::NetworkProtocol::Of(r).AddClass<Lamp>("Lamp"); }},
    };
    const std::uint64_t reference = FingerprintOf(base);
    EXPECT_EQ(FingerprintOf(base), reference) << "one build, one fingerprint";
    std::set<std::uint64_t> seen{reference};
    for (const Variant& v : variants) EXPECT_TRUE(seen.insert(FingerprintOf(v.build)).second) << v.what;
}

TEST(Protocol, AClientOfAnotherBuildIsRefusedWithOneLineOnEachSideOverRealSockets) {
    RuntimeGroup group;
    auto transport = LoopbackTransport();
    AddNetPeer(group, "server", transport, HeroOptions());
    ASSERT_TRUE(ManagerOf(group[0]).StartServer());
    group.Step();
    NetPeerOptions other = HeroOptions();
    other.registerContent = [](Runtime& r) {
        RegisterTestTemplates(r);
        RegisterLamp<Lamp>(r);  // a template the server's build does not have
    };
    auto& stranger = AddNetPeer(group, "stranger", transport, other);
    stranger.networkPort = ServerOf(group[0]).port();
    ASSERT_TRUE(stranger.StartClient());
    TestRuntime& s = group[1];
    ASSERT_TRUE(group.StepUntil([&] { return !ClientOf(s).active() && ServerOf(group[0]).connectionCount() == 0; },
                                SOCKET_FRAMES));

    const std::string serverName = net::NetworkProtocol::Name(QS_VERSION, net::NetworkProtocol::Of(*group[0].runtime).Fingerprint(*group[0].runtime));
    const std::string clientName = net::NetworkProtocol::Name(QS_VERSION, net::NetworkProtocol::Of(*s.runtime).Fingerprint(*s.runtime));
    ASSERT_NE(serverName, clientName);
    EXPECT_EQ(group[0].log.Count(LogLevel::Warning, "Connection 1 refused: it speaks " + clientName + ", this server " + serverName), 1);
    EXPECT_EQ(s.log.Count(LogLevel::Warning, "Not joining localhost:" + std::to_string(ServerOf(group[0]).port()) +
                                                 ": the server speaks " + serverName + ", this client " + clientName),
              1);
    EXPECT_EQ(ServerOf(group[0]).spawnedCount(), 0u) << "no player was made for it";
    EXPECT_EQ(ServerOf(group[0]).counters.closed["protocol"], 1u) << "the operator sees why it was closed";

    TestRuntime& same = JoinNetPeer(group, "same", transport, HeroOptions(), SOCKET_FRAMES);
    EXPECT_NE(ClientOf(same).localPlayer(), nullptr) << "a client of the same build joins";
}

TEST(Protocol, AClientLeavesAServerThatSaysNoHello) {
    auto network = net::MemoryNetwork::Create();
    auto silent = network->MakeServer();  // a server of a build from before the check: it says nothing
    std::string error;
    ASSERT_TRUE(silent->Start(0, error)) << error;
    RuntimeGroup group;
    auto& client = AddNetPeer(group, "client", network, HeroOptions());
    client.networkPort = silent->port();
    ASSERT_TRUE(client.StartClient());
    std::vector<net::TransportEvent> events;
    ASSERT_TRUE(group.StepUntil([&] {
        silent->Poll(events);
        return !ClientOf(group[0]).active();
    }, 400));
    EXPECT_GE(group[0]->clock().realtimeSinceStartup(), 5.0) << "it waited its time";
    EXPECT_TRUE(group[0].log.Contains(
        "Not joining localhost:" + std::to_string(silent->port()) + ": the server said no hello within 5 s, so it is of another build"));
}

}  // namespace
}  // namespace qs::test
