// Who gets an object: a distance-ruled object reaches only the clients whose players are near,
// comes into view with its whole state and leaves with a destroy as a player walks, without
// flickering at the edge, and its deltas and calls reach only the clients that hold it.
#include "net/memory_transport.h"
#include "support/net_session.h"
#include "support/recording_transport.h"
#include "test_entities.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qs::test {
namespace {

class Observers : public ::testing::Test {
protected:
    void SetUp() override {
        network = net::MemoryNetwork::Create();
        AddNetPeer(group, "host", network, HeroOptions());
        ASSERT_TRUE(ManagerOf(group[0]).StartHost());
        ASSERT_TRUE(group.StepUntil([&] { return ClientOf(group[0]).localPlayer() != nullptr; }, 30));
        near = &JoinNetPeer(group, "near", network, HeroOptions());
        watcher = std::make_shared<RecordingTransport>(network);
        far = &JoinNetPeer(group, "far", watcher, HeroOptions());
        ClientOf(*far).onSpawned.Subscribe([this](net::ReplicatedObject& o) {
            if (o.netId() == beaconId) ++farSpawns;
        });
        Stand(*near, {0, 0, 0});
        Stand(*far, {50, 0, 0});
        Runtime& h = *group[0].runtime;
        GameObject* b = h.templates().Instantiate("Beacon", h.scenes().Active());
        beacon = b->GetComponent<TestPawn>();
        beacon->title = "lit";
        ASSERT_TRUE(ServerOf(group[0]).Spawn(*b));
        beaconId = beacon->netId();
        group.Step(2);
    }
    // Moves a client's own player (its pose is the owner's) and waits until the server has it.
    void Stand(TestRuntime& t, glm::vec3 at) {
        net::ReplicatedObject* own = ClientOf(t).localPlayer();
        own->transform().SetPosition(at);
        net::ReplicatedObject* onServer = ServerOf(group[0]).FindObject(own->netId());
        ASSERT_TRUE(group.StepUntil([&] { return onServer->transform().position() == at; }, 10));
        group.Step(ViewFrames());  // the views follow within the server's view interval
    }
    int ViewFrames() { return static_cast<int>(std::ceil(ServerOf(group[0]).viewUpdateInterval / FRAME)) + 2; }
    TestPawn* CopyOn(TestRuntime& t) {
        auto* o = ClientOf(t).FindObject(beaconId);
        return o ? o->GetComponent<TestPawn>() : nullptr;
    }

    std::shared_ptr<net::MemoryNetwork> network;
    std::shared_ptr<RecordingTransport> watcher;
    RuntimeGroup group;
    TestRuntime *near = nullptr, *far = nullptr;
    TestPawn* beacon = nullptr;
    net::NetId beaconId = 0;
    int farSpawns = 0;
};

TEST_F(Observers, AnObjectIsSpawnedOnlyWhereItsSeenAndItsCallsAndStateGoOnlyThere) {
    ASSERT_NE(CopyOn(*near), nullptr);
    EXPECT_EQ(CopyOn(*near)->title.get(), "lit");
    EXPECT_EQ(CopyOn(*far), nullptr);
    EXPECT_EQ(ClientOf(group[0]).FindObject(beaconId), beacon->replicated()) << "the host's own client holds everything";

    net::NetworkConnection* farConnection = ServerOf(group[0]).FindConnection(
        ServerOf(group[0]).FindObject(ClientOf(*far).localPlayer()->netId())->ownerId());
    beacon->SendRpc(&TestPawn::RpcSay, std::string("beacon-call"));
    beacon->SendTarget(*farConnection, &TestPawn::TargetWhisper, std::string("beacon-whisper"));
    beacon->title = "beacon-state";
    group.Step(3);
    EXPECT_EQ(CopyOn(*near)->heard, (std::vector<std::string>{"say beacon-call"}));
    EXPECT_EQ(CopyOn(*near)->title.get(), "beacon-state");
    EXPECT_FALSE(watcher->Received("beacon-")) << "no call, whisper or delta for a client that holds no copy";
    EXPECT_FALSE(far->log.Contains("unknown object")) << "dropped on the sending side, not on arrival";

    Stand(*far, {BEACON_VIEW - 0.5f, 0, 0});
    ASSERT_NE(CopyOn(*far), nullptr) << "it came into view";
    EXPECT_EQ(CopyOn(*far)->title.get(), "beacon-state") << "with its whole state";
    EXPECT_TRUE(CopyOn(*far)->heard.empty()) << "calls made before are not replayed";
}

TEST_F(Observers, AnObjectComesAndGoesAsThePlayerWalksWithoutFlickeringAtTheEdge) {
    const float edge = BEACON_VIEW, out = BEACON_VIEW + BEACON_HYSTERESIS;
    struct Step {
        float x;
        bool seen;
    };
    const Step walk[] = {
        {edge + 0.5f, false}, {edge - 0.5f, true},  {edge + 0.5f, true},   // inside the hysteresis it stays
        {edge - 0.2f, true},  {out - 0.2f, true},   {out + 0.5f, false},   // past it, it goes
        {edge + 0.5f, false}, {edge - 0.5f, true},                         // and comes back
    };
    for (const Step& s : walk) {
        Stand(*far, {s.x, 0, 0});
        EXPECT_EQ(CopyOn(*far) != nullptr, s.seen) << "at " << s.x << " m";
    }
    EXPECT_EQ(farSpawns, 2) << "two entries into view, not one per step across the edge";
}

}  // namespace
}  // namespace qs::test
