// A host and clients over the in-memory network: synchronised fields and hooks, late joiners,
// commands and ownership, calls, wrong-side arrivals, spawning and removal, leaving, and
// malformed messages.
#include "net/core_messages.h"
#include "net/memory_transport.h"
#include "net/network_connection.h"
#include "support/net_session.h"
#include "support/recording_transport.h"
#include "test_entities.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qs::test {
namespace {

using net::MemoryNetwork;

class Replication : public ::testing::Test {
protected:
    void SetUp() override {
        network = MemoryNetwork::Create();
        AddNetPeer(group, "host", network, Options());
        ASSERT_TRUE(ManagerOf(host()).StartHost());
        ASSERT_TRUE(group.StepUntil([&] { return ClientOf(host()).localPlayer() != nullptr; }, 30));
    }
    NetPeerOptions Options() {
        NetPeerOptions o;
        o.registerContent = [this](Runtime& r) {
            RegisterTestTemplates(r);
            if (sceneBuilder) r.scenes().RegisterScene("Game", sceneBuilder);
        };
        o.playerTemplate = "Hero";
        return o;
    }
    TestRuntime& host() { return group[0]; }
    TestRuntime& Join(const std::string& name, std::shared_ptr<net::TransportProvider> transport = nullptr) {
        return JoinNetPeer(group, name, transport ? transport : network, Options());
    }
    // The player of `t` as the server sees it.
    TestHero& ServerPlayerOf(TestRuntime& t) {
        return *ServerOf(host()).FindObject(ClientOf(t).localPlayer()->netId())->GetComponent<TestHero>();
    }
    static TestHero* CopyOn(TestRuntime& t, net::NetId id) {
        auto* o = ClientOf(t).FindObject(id);
        return o ? o->GetComponent<TestHero>() : nullptr;
    }
    static net::NetworkConnection& ServerConnectionOf(TestRuntime& server, TestRuntime& client) {
        net::NetworkConnection* found = nullptr;
        ServerOf(server).ForEachConnection([&](net::NetworkConnection& c) {
            if (c.identity() && c.identity()->netId() == ClientOf(client).localPlayer()->netId()) found = &c;
        });
        return *found;
    }

    // All peers of a test share this one network, so changing its settings affects the whole
    // session.
    std::shared_ptr<MemoryNetwork> network;
    RuntimeGroup group;
    // Left empty by most tests, in which case Options() registers no "Game" scene of its own.
    std::function<void(Scene&)> sceneBuilder;
};

TEST_F(Replication, FieldReachesEveryClientWithItsHookAndALateJoinerGetsTheCurrentValue) {
    TestRuntime& c1 = Join("c1");
    TestRuntime& c2 = Join("c2");
    TestHero& onServer = ServerPlayerOf(c1);
    const net::NetId id = onServer.netId();

    onServer.health = 42;
    // The host's own client shares the server's object: its hook runs at the write.
    EXPECT_EQ(onServer.healthHooks, (std::vector<std::pair<int, int>>{{100, 42}}));
    ASSERT_TRUE(group.StepUntil([&] { return CopyOn(c1, id)->health == 42 && CopyOn(c2, id)->health == 42; }, 10));
    // Each client runs the hook once for its own copy, with the same old and new value that the
    // host saw.
    for (TestRuntime* c : {&c1, &c2}) EXPECT_EQ(CopyOn(*c, id)->healthHooks, (std::vector<std::pair<int, int>>{{100, 42}}));

    // An unchanged value runs no hook anywhere.
    onServer.health = 42;
    // A few steps give an unwanted update time to arrive, so that the unchanged hook count below
    // means something.
    group.Step(3);
    EXPECT_EQ(CopyOn(c1, id)->healthHooks.size(), 1u);

    TestRuntime& late = Join("late");
    // There is no wait between the join and these checks: the hero and its current health have to
    // be there already. The 42 was written before this client existed, so it has to come with the
    // object's initial state.
    ASSERT_NE(CopyOn(late, id), nullptr);
    EXPECT_EQ(CopyOn(late, id)->health, 42);
    EXPECT_EQ(CopyOn(late, id)->clientStarts, 1);
}

TEST_F(Replication, AClientWriteChangesOnlyItsOwnCopy) {
    TestRuntime& c1 = Join("c1");
    TestRuntime& c2 = Join("c2");
    const net::NetId id = ServerPlayerOf(c1).netId();
    // The hero belongs to c1 and is written on c2's copy. The value stays there, because the
    // server sees no change and so has nothing to send that would overwrite it.
    CopyOn(c2, id)->health = 5;
    group.Step(5);
    EXPECT_EQ(CopyOn(c2, id)->health, 5);
    EXPECT_TRUE(CopyOn(c2, id)->healthHooks.empty());
    EXPECT_EQ(ServerPlayerOf(c1).health, 100);
    EXPECT_EQ(CopyOn(c1, id)->health, 100);
}

TEST_F(Replication, SubclassFieldsArriveAfterTheBaseClassFields) {
    TestRuntime& c1 = Join("c1");
    TestHero& hero = ServerPlayerOf(c1);
    // The subclass field is written first and the base class field second, with no step between
    // them, so the order of the writes does not match the order in which the fields are sent.
    hero.weapon = "sword";
    hero.title = "Captain";
    ASSERT_TRUE(group.StepUntil([&] { return CopyOn(c1, hero.netId())->weapon.get() == "sword"; }, 10));
    // Only weapon was awaited. The base class field must be in place by then without another step.
    EXPECT_EQ(CopyOn(c1, hero.netId())->title.get(), "Captain");
    // Nothing here writes speed, so any other value would mean that the fields were read out of
    // step with how they were written.
    EXPECT_FLOAT_EQ(CopyOn(c1, hero.netId())->speed, 1.5f);
}

TEST_F(Replication, TheClientsStringCapHoldsInsideASynchronisedField) {
    TestRuntime& capped = Join("capped");
    TestRuntime& open = Join("open");
    // The cap is lowered on one client, after its join, so it applies to what that client reads
    // from now on. The other client keeps its default and shows that the server really sent the
    // long title.
    ClientOf(capped).limits.maxString = 8;
    TestHero& hero = ServerPlayerOf(capped);
    const net::NetId id = hero.netId();

    hero.title = "Keeper of the Gate";  // 18 bytes
    ASSERT_TRUE(group.StepUntil([&] { return CopyOn(open, id)->title.get() == "Keeper of the Gate"; }, 10));
    // 18 bytes against a cap of 8: the field keeps its earlier value and is not filled with the
    // first 8 characters.
    EXPECT_EQ(CopyOn(capped, id)->title.get(), "");
    EXPECT_EQ(capped.log.Count(LogLevel::Warning, fmt::format("Malformed state of object {} dropped: string longer than allowed", id)), 1);

    hero.title = "Captain";  // within the cap
    // The 7 bytes of this title fit. Its arrival shows that the refused update cost the client
    // neither its connection nor later changes to the same field.
    ASSERT_TRUE(group.StepUntil([&] { return CopyOn(capped, id)->title.get() == "Captain"; }, 10));
}

TEST_F(Replication, AnOwnerOnlyFieldReachesItsOwnerAloneInItsBytesToo) {
    TestRuntime& c1 = Join("c1");
    auto watcher = std::make_shared<RecordingTransport>(network);
    TestRuntime& c2 = Join("c2", watcher);
    const net::NetId id = ClientOf(c1).localPlayer()->netId();
    auto account = [&](TestRuntime& t) { return ClientOf(t).FindObject(id)->GetComponent<TestAccount>(); };
    TestAccount& onServer = *ServerOf(host()).FindObject(id)->GetComponent<TestAccount>();

    onServer.secret = "sesame-1";  // owner-only alone: nobody else gets even an empty delta
    onServer.level = 7;
    ASSERT_TRUE(group.StepUntil([&] { return account(c1)->secret.get() == "sesame-1" && account(c2)->level == 7; }, 10));
    onServer.secret = "sesame-2";
    onServer.motto = "ahoy";
    ASSERT_TRUE(group.StepUntil([&] { return account(c1)->secret.get() == "sesame-2" && account(c2)->motto.get() == "ahoy"; }, 10));
    EXPECT_EQ(account(c2)->secret.get(), "") << "another client's copy keeps the initial value";
    auto late = std::make_shared<RecordingTransport>(network);
    TestRuntime& c3 = Join("c3", late);
    ASSERT_TRUE(group.StepUntil([&] { return ClientOf(c3).FindObject(id) && account(c3)->motto.get() == "ahoy"; }, 10));
    for (const auto* seen : {watcher.get(), late.get()}) {
        EXPECT_FALSE(seen->Received("sesame")) << "neither a delta nor a spawn carries it to a non-owner";
        EXPECT_TRUE(seen->Received("ahoy"));
    }
    // An object spawned with the field set: only its owner's spawn carries it.
    Runtime& h = *host().runtime;
    GameObject* second = h.templates().Instantiate("Hero", h.scenes().Active());
    second->GetComponent<TestAccount>()->secret = "sesame-3";
    ASSERT_TRUE(ServerOf(host()).Spawn(*second, &ServerConnectionOf(host(), c1)));
    const net::NetId secondId = second->GetComponent<net::ReplicatedObject>()->netId();
    ASSERT_TRUE(group.StepUntil([&] { return ClientOf(c1).FindObject(secondId) && ClientOf(c3).FindObject(secondId); }, 10));
    EXPECT_EQ(ClientOf(c1).FindObject(secondId)->GetComponent<TestAccount>()->secret.get(), "sesame-3");
    EXPECT_EQ(ClientOf(c3).FindObject(secondId)->GetComponent<TestAccount>()->secret.get(), "");
    EXPECT_FALSE(late->Received("sesame"));
}

TEST_F(Replication, AnObjectReferenceInASynchronisedFieldResolvesToTheClientsOwnCopy) {
    TestRuntime& c1 = Join("c1");
    Runtime& h = *host().runtime;
    // This helper only instantiates a template in the host's scene. The objects become known to
    // clients through the server's Spawn calls below.
    auto spawn = [&](const char* name) {
        GameObject* o = h.templates().Instantiate(name, h.scenes().Active());
        return o->GetComponent<net::ReplicatedObject>();
    };
    net::ReplicatedObject* crate = spawn("Crate");
    net::ReplicatedObject* other = spawn("Crate");
    // Both possible targets are spawned ahead of the tracker, so that the reference already has a
    // net id to travel as and the client has an object to resolve it to.
    ASSERT_TRUE(ServerOf(host()).Spawn(crate->gameObject()));
    ASSERT_TRUE(ServerOf(host()).Spawn(other->gameObject()));
    net::ReplicatedObject* tracker = spawn("Tracker");
    tracker->GetComponent<TestTracker>()->target = crate;  // before spawn: part of the initial state
    ASSERT_TRUE(ServerOf(host()).Spawn(tracker->gameObject()));

    // Null stands for two cases here: the client has no tracker yet, or the tracker's reference
    // did not resolve.
    auto copyTarget = [&] {
        auto* copy = ClientOf(c1).FindObject(tracker->netId());
        return copy ? copy->GetComponent<TestTracker>()->target.get() : nullptr;
    };
    ASSERT_TRUE(group.StepUntil([&] { return ClientOf(c1).FindObject(tracker->netId()) != nullptr; }, 10));
    EXPECT_EQ(copyTarget(), ClientOf(c1).FindObject(crate->netId()));
    // The comparison above would also hold if both sides were null, so the target is checked by
    // itself. The same goes for the check after the delta.
    ASSERT_NE(copyTarget(), nullptr);

    tracker->GetComponent<TestTracker>()->target = other;  // in a delta
    ASSERT_TRUE(group.StepUntil([&] { return copyTarget() == ClientOf(c1).FindObject(other->netId()); }, 10));
    EXPECT_NE(copyTarget(), nullptr);
}

TEST_F(Replication, CommandsNeedOwnershipUnlessTheirRowSaysOtherwise) {
    TestRuntime& c1 = Join("c1");
    TestRuntime& c2 = Join("c2");
    TestHero& p1 = ServerPlayerOf(c1);
    const net::NetId id = p1.netId();
    const auto c2Id = ServerConnectionOf(host(), c2).id();

    // c2 sends this through its copy of c1's hero. The message does reach the server, and it is
    // the server that refuses it.
    CopyOn(c2, id)->SendCommand(&TestPawn::CmdSetTitle, std::string("stolen"));
    group.Step(3);
    EXPECT_EQ(p1.title.get(), "");
    EXPECT_EQ(host().log.Count(LogLevel::Warning, fmt::format("Command CmdSetTitle on object {} refused: connection {} does not own it", id, c2Id)), 1);

    CopyOn(c1, id)->SendCommand(&TestPawn::CmdSetTitle, std::string("mine"));
    // CmdPoke is accepted from a client that does not own the hero: 100 - 30 = 70. Waiting on c2's
    // copy shows both results coming back as fields.
    CopyOn(c2, id)->SendCommand(&TestPawn::CmdPoke, -30);
    ASSERT_TRUE(group.StepUntil([&] { return CopyOn(c2, id)->title.get() == "mine" && CopyOn(c2, id)->health == 70; }, 10));

    // Object references travel as net ids and arrive as the server's own objects.
    auto* other = ServerOf(host()).FindObject(ClientOf(c2).localPlayer()->netId());
    CopyOn(c1, id)->SendCommand(&TestPawn::CmdTouch, ClientOf(c1).FindObject(other->netId()), glm::vec3(1.5f, 0, 0));
    group.Step(3);
    // c1 passed its own copy of c2's hero, and the server's handler saw an object with the same
    // net id. The zeros in 1.500000 come from std::to_string, which prints six decimals.
    EXPECT_EQ(p1.heard, (std::vector<std::string>{"touch " + std::to_string(other->netId()) + " 1.500000"}));
}

TEST_F(Replication, CallsReachAllClientsOthersOrOne) {
    TestRuntime& c1 = Join("c1");
    TestRuntime& c2 = Join("c2");
    TestHero& p1 = ServerPlayerOf(c1);
    const net::NetId id = p1.netId();
    p1.SendRpc(&TestPawn::RpcSay, std::string("hi"));
    p1.SendRpc(&TestPawn::RpcSayToOthers, std::string("psst"));
    // The hero belongs to c1 and the call goes to c2: a target call is addressed by connection and
    // does not need the receiver to own the object.
    p1.SendTarget(ServerConnectionOf(host(), c2), &TestPawn::TargetWhisper, std::string("secret"));
    group.Step(4);
    // The host's client shares the server's object, so this list holds what that client heard. It
    // counts among the others, since the one left out is the owner, c1.
    EXPECT_EQ(p1.heard, (std::vector<std::string>{"say hi", "others psst"}));  // the host's client
    EXPECT_EQ(CopyOn(c1, id)->heard, (std::vector<std::string>{"say hi"}));
    // The order matters too: the three calls arrive in the order they were sent.
    EXPECT_EQ(CopyOn(c2, id)->heard, (std::vector<std::string>{"say hi", "others psst", "whisper secret"}));
}

TEST_F(Replication, EachWrongSideArrivalIsDroppedWithItsLine) {
    TestRuntime& c1 = Join("c1");
    TestHero& p1 = ServerPlayerOf(c1);
    const auto* table = p1.RemoteCalls();
    // Builds the message by hand so that it can be sent in the direction the call is not meant
    // for. The index is looked up by function pointer and so follows the table when its rows
    // change.
    auto call = [&](auto fn) {
        net::RemoteCallMessage m;
        m.netId = p1.netId();
        m.componentIndex = p1.componentIndex();
        m.callIndex = static_cast<std::uint16_t>(table->IndexOf(fn));
        return m;
    };
    ClientOf(c1).connection()->Send(call(&TestPawn::RpcSay));
    ClientOf(c1).connection()->Send(call(&TestPawn::TargetWhisper));
    ServerConnectionOf(host(), c1).Send(call(&TestPawn::CmdPoke));
    net::RemoteCallMessage poke = call(&TestPawn::CmdPoke);
    // The first poke has no arguments and this one has four bytes of them. Both are expected to
    // give the same line, so the drop does not depend on what the arguments hold.
    poke.arguments = {1, 0, 0, 0};
    ServerConnectionOf(host(), c1).Send(poke);
    group.Step(4);
    EXPECT_EQ(host().log.Count(LogLevel::Warning, "RPC RpcSay called on server."), 1);
    EXPECT_EQ(host().log.Count(LogLevel::Warning, "TargetRPC TargetWhisper called on server."), 1);
    // A command arriving at a client is logged as an error, whereas the two calls that arrived at
    // the server are warnings.
    EXPECT_EQ(c1.log.Count(LogLevel::Error, "Command CmdPoke called on client."), 2);
    EXPECT_TRUE(p1.heard.empty());
    // An executed poke would have changed the health, so 100 shows that neither one ran.
    EXPECT_EQ(p1.health, 100);
}

TEST_F(Replication, ServerOnlyOperationsLogAndDoNothingElsewhere) {
    TestRuntime& c1 = Join("c1");
    TestHero* copy = CopyOn(c1, ClientOf(c1).localPlayer()->netId());
    // Called on a client's copy, the operation logs one line in that client's log and leaves the
    // health at 100.
    copy->ServerHeal(5);
    EXPECT_EQ(copy->health, 100);
    EXPECT_EQ(c1.log.Count(LogLevel::Warning,
                           "[Server] function 'void qs::test::TestPawn::ServerHeal(int)' called when server was not active"),
              1);
    ServerPlayerOf(c1).ServerHeal(5);
    // The same call on the server's object does take effect: 100 + 5 = 105.
    EXPECT_EQ(ServerPlayerOf(c1).health, 105);
}

TEST_F(Replication, SpawnedObjectsAndTheirRemovalReachEveryClient) {
    TestRuntime& c1 = Join("c1");
    TestRuntime& c2 = Join("c2");
    Runtime& h = *host().runtime;
    // The position is given before the spawn, like the health below, so both have to arrive with
    // the object and not as later updates.
    GameObject* crate = h.templates().Instantiate("Crate", h.scenes().Active(), {3, 4, 5});
    crate->GetComponent<TestPawn>()->health = 7;  // before spawn: part of the initial state
    ASSERT_TRUE(ServerOf(host()).Spawn(*crate));
    const net::NetId id = crate->GetComponent<net::ReplicatedObject>()->netId();
    ASSERT_TRUE(group.StepUntil([&] { return ClientOf(c1).FindObject(id) && ClientOf(c2).FindObject(id); }, 10));
    for (TestRuntime* c : {&c1, &c2}) {
        auto* copy = ClientOf(*c).FindObject(id);
        EXPECT_EQ(copy->transform().position(), glm::vec3(3, 4, 5));
        EXPECT_EQ(copy->GetComponent<TestPawn>()->health, 7);
        // The crate was spawned without an owner, so no client may regard it as its own.
        EXPECT_FALSE(copy->isOwned());
        EXPECT_EQ(copy->GetComponent<TestPawn>()->clientStarts, 1);
    }
    EXPECT_EQ(crate->GetComponent<TestPawn>()->serverStarts, 1);

    ServerOf(host()).Destroy(*crate);
    ASSERT_TRUE(group.StepUntil([&] { return !ClientOf(c1).FindObject(id) && !ClientOf(c2).FindObject(id); }, 10));
    // One more step, so that a copy whose id is already gone also has time to leave the scene.
    group.Step();
    for (TestRuntime* c : {&c1, &c2}) EXPECT_EQ((*c)->scenes().Find("Crate"), nullptr);
    EXPECT_EQ(h.scenes().Find("Crate"), nullptr);
}

TEST_F(Replication, AnInstanceRenamedBeforeItSpawnsArrivesUnderThatNameAndLateJoinersToo) {
    TestRuntime& c1 = Join("c1");
    Runtime& h = *host().runtime;
    GameObject* crate = h.templates().Instantiate("Crate", h.scenes().Active());
    // The name is changed between instantiating and spawning, so the spawn has to carry it; the
    // template alone would give the client "Crate".
    crate->SetName("ImpactArrow");
    ASSERT_TRUE(ServerOf(host()).Spawn(*crate));
    const net::NetId id = crate->GetComponent<net::ReplicatedObject>()->netId();
    ASSERT_TRUE(group.StepUntil([&] { return ClientOf(c1).FindObject(id) != nullptr; }, 10));
    TestRuntime& late = Join("late");
    for (auto [who, c] : {std::pair{"c1", &c1}, {"late", &late}}) {
        SCOPED_TRACE(who);
        auto* copy = ClientOf(*c).FindObject(id);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->gameObject().name(), "ImpactArrow");
        // The new name does not affect which template the client builds from: the asset id is
        // still the crate's.
        EXPECT_EQ(copy->assetId(), CRATE_ASSET);
        // Already named when its client start runs, which may act on the name.
        EXPECT_EQ(copy->GetComponent<TestPawn>()->nameAtClientStart, "ImpactArrow");
    }
}

TEST_F(Replication, SceneObjectsAreMatchedBySceneId) {
    sceneBuilder = [](Scene& s) {
        GameObject& altar = s.CreateObject("Altar");
        // Every runtime builds its own altar from this function. The fixed scene id is what lets a
        // client connect the server's altar with the one it already has.
        altar.AddComponent<net::ReplicatedObject>().sceneId = 0xA17A;
        // With no interval, a change to the altar is not held back before it is sent.
        altar.AddComponent<TestPawn>().syncInterval = 0;
    };
    // Restart the host so its online scene is built with the altar.
    ManagerOf(host()).StopHost();
    group.Step(2);
    // The host was set up while sceneBuilder was still empty, so the scene has to be registered on
    // it directly before it starts again.
    host()->scenes().RegisterScene("Game", sceneBuilder);
    ASSERT_TRUE(ManagerOf(host()).StartHost());
    group.Step(3);
    auto* altar = host()->scenes().Find("Altar")->GetComponent<TestPawn>();
    // A net id other than zero shows that the server has spawned the altar, which came from the
    // scene and not from a Spawn call in this test.
    ASSERT_NE(altar->netId(), 0u);
    altar->health = 3;
    TestRuntime& c1 = Join("c1");
    std::vector<GameObject*> altars;
    // Counts the altars instead of using Find, which would return one and hide a second that was
    // created beside the scene's own.
    for (auto& o : c1->scenes().Active().objects())
        if (o->name() == "Altar") altars.push_back(o.get());
    ASSERT_EQ(altars.size(), 1u);
    EXPECT_TRUE(altars[0]->activeSelf());
    // The health was set before c1 joined, so the matched altar has to take the server's state in
    // place of what the builder gave it.
    EXPECT_EQ(altars[0]->GetComponent<TestPawn>()->health, 3);
    EXPECT_EQ(altars[0]->GetComponent<TestPawn>()->netId(), altar->netId());
}

TEST_F(Replication, ALeavingClientsObjectsGoEverywhereAfterTheirServerStop) {
    TestRuntime& c1 = Join("c1");
    TestRuntime& c2 = Join("c2");
    TestHero& p2 = ServerPlayerOf(c2);
    const net::NetId id = p2.netId();
    // Makes sure that c1 had the copy to begin with; otherwise its absence at the end would prove
    // nothing.
    ASSERT_NE(CopyOn(c1, id), nullptr);
    int stops = 0;
    // The hero is removed when its client leaves, so after this the test keeps to the id and this
    // counter and does not touch p2 again.
    p2.serverStopped = [&stops] { ++stops; };
    ManagerOf(c2).StopClient();
    ASSERT_TRUE(group.StepUntil([&] { return stops == 1; }, 10));
    ASSERT_TRUE(group.StepUntil([&] { return !ClientOf(c1).FindObject(id) && !ServerOf(host()).FindObject(id); }, 10));
    EXPECT_EQ(ServerOf(host()).connectionCount(), 2u);  // the host's own client and c1
    EXPECT_EQ(c2->scenes().ActiveName(), "Lobby");
}

TEST_F(Replication, AHostsOwnClientCanLeaveWhileItsServerGoesOnAndANewOneCanAttach) {
    TestRuntime& c1 = Join("c1");
    // The id is taken before the client stops, while there is still a local player to ask.
    const net::NetId hostPlayer = ClientOf(host()).localPlayer()->netId();
    ManagerOf(host()).StopClient();
    ASSERT_TRUE(group.StepUntil([&] { return !ClientOf(c1).FindObject(hostPlayer); }, 10));
    EXPECT_EQ(ServerOf(host()).localConnection(), nullptr);
    // There were two connections, the host's own client and c1. Only c1's is left, and the server
    // goes on as ServerOnly.
    EXPECT_EQ(ServerOf(host()).connectionCount(), 1u);
    EXPECT_EQ(ManagerOf(host()).mode(), net::NetworkManagerMode::ServerOnly);

    Runtime& h = *host().runtime;
    // Attaching has two halves: the server makes the local connection and the client takes it
    // over. Here they are called directly, without going through the manager.
    ASSERT_TRUE(ClientOf(host()).ConnectLocal(h, ServerOf(host()).AttachLocalClient()));
    EXPECT_EQ(ServerOf(host()).AttachLocalClient(), nullptr);  // one own client at a time
    ASSERT_TRUE(group.StepUntil([&] { return ClientOf(host()).localPlayer() != nullptr; }, 30));
    const net::NetId again = ClientOf(host()).localPlayer()->netId();
    EXPECT_EQ(ClientOf(host()).localPlayer(), ServerOf(host()).FindObject(again));  // the server's own object
    ASSERT_TRUE(group.StepUntil([&] { return ClientOf(c1).FindObject(again) != nullptr; }, 10));
}

TEST_F(Replication, ClientsReturnToTheOfflineSceneWhenTheServerStops) {
    TestRuntime& c1 = Join("c1");
    EXPECT_EQ(c1->scenes().ActiveName(), "Game");
    ManagerOf(host()).StopHost();
    // The clients learn of the stop over the network, so c1 needs some steps to get back to its
    // offline scene.
    ASSERT_TRUE(group.StepUntil([&] { return c1->scenes().ActiveName() == "Lobby"; }, 10));
    EXPECT_EQ(ManagerOf(c1).mode(), net::NetworkManagerMode::Offline);
    EXPECT_EQ(host()->scenes().ActiveName(), "Lobby");
    EXPECT_FALSE(ClientOf(c1).active());
}

TEST_F(Replication, MalformedMessagesOfEveryTypeAreDroppedAndOthersAreStillServed) {
    TestRuntime& c1 = Join("c1");
    TestRuntime& c2 = Join("c2");
    const std::uint8_t garbage[] = {0xFF, 0xFF, 0xFF};
    // The ids come from the handler tables themselves, so a message type added later is covered
    // without a change here.
    const auto serverIds = ServerOf(host()).handlers().Ids();
    const auto clientIds = ClientOf(c1).handlers().Ids();
    // The lower bounds keep the test from passing with nothing sent, as it would if a table were
    // empty.
    ASSERT_GE(serverIds.size(), 3u);
    ASSERT_GE(clientIds.size(), 6u);
    for (auto id : serverIds) ClientOf(c1).connection()->SendFramed(id, garbage);
    for (auto id : clientIds) ServerConnectionOf(host(), c1).SendFramed(id, garbage);
    group.Step(3);
    int serverDrops = 0, clientDrops = 0;
    // rfind with position 0 matches only at the start of the line, and the result adds 1 or 0 to
    // the count.
    for (const auto& line : host().log.Lines()) serverDrops += line.text.rfind("Malformed ", 0) == 0;
    for (const auto& line : c1.log.Lines()) clientDrops += line.text.rfind("Malformed ", 0) == 0;
    // One line per message type: each handler has to reject the bytes itself, and the connection
    // has to stay open until the last one has been sent.
    EXPECT_EQ(serverDrops, static_cast<int>(serverIds.size()));
    EXPECT_EQ(clientDrops, static_cast<int>(clientIds.size()));

    // Everyone is still connected and served.
    TestHero& p2 = ServerPlayerOf(c2);
    p2.health = 1;
    ASSERT_TRUE(group.StepUntil([&] { return CopyOn(c1, p2.netId())->health == 1 && CopyOn(c2, p2.netId())->health == 1; }, 10));
    EXPECT_TRUE(ClientOf(c1).isConnected());
}

TEST_F(Replication, OwnersMoveTheirOwnBodyAndTheServerRefusesNonFinitePoses) {
    TestRuntime& c1 = Join("c1");
    TestRuntime& c2 = Join("c2");
    const net::NetId id = ClientOf(c1).localPlayer()->netId();
    // The owner moves its body on its own client. The pose goes up to the server and from there to
    // c2, so both are awaited.
    ClientOf(c1).localPlayer()->transform().SetPosition({10, 2, -4});
    ASSERT_TRUE(group.StepUntil([&] {
        return ServerPlayerOf(c1).transform().position() == glm::vec3(10, 2, -4) &&
               ClientOf(c2).FindObject(id)->transform().position() == glm::vec3(10, 2, -4);
    }, 10));

    net::TransformUpdateMessage bad;
    bad.netId = id;
    bad.componentIndex = ClientOf(c1).localPlayer()->GetComponent<net::NetworkTransform>()->componentIndex();
    bad.flags = net::TransformUpdateMessage::HAS_POSITION;
    // The message is built by hand and sent by the real owner, so the pose itself is the reason
    // for the refusal.
    bad.position = {std::nanf(""), 0, 0};
    ClientOf(c1).connection()->Send(bad, net::Channel::Unreliable);
    // Someone else's body is not theirs to move.
    bad.position = {1, 1, 1};
    // This time the position is finite and the sender is wrong, so the refusal can come only from
    // the missing authority.
    ClientOf(c2).connection()->Send(bad, net::Channel::Unreliable);
    group.Step(3);
    // This also catches a NaN that got through, because NaN compares unequal to everything.
    EXPECT_EQ(ServerPlayerOf(c1).transform().position(), glm::vec3(10, 2, -4));
    EXPECT_TRUE(host().log.Contains("not a finite pose"));
    EXPECT_TRUE(host().log.Contains("has no authority over it"));
}

TEST_F(Replication, ServerMovedObjectsConvergeOverALossyDelayedNetwork) {
    // The settings change after the host has started but before c1 joins, so the join itself
    // already runs with the delay.
    network->settings().delayPolls = 3;
    network->settings().unreliableLoss = 0.5;
    TestRuntime& c1 = Join("c1");
    Runtime& h = *host().runtime;
    GameObject* crate = h.templates().Instantiate("Crate", h.scenes().Active());
    ServerOf(host()).Spawn(*crate);
    const net::NetId id = crate->GetComponent<net::ReplicatedObject>()->netId();
    // One move per step, 30 in all, which leaves the crate at x = 30, the value awaited below.
    for (int i = 1; i <= 30; ++i) {
        crate->transform().SetPosition({static_cast<float>(i), 0, 0});
        group.Step();
    }
    // Loss may eat the last update; the keyframe brings the copy there all the same.
    ASSERT_TRUE(group.StepUntil([&] {
        // With the delay on, the copy may not exist yet, so null is part of the condition and not
        // a failure.
        auto* copy = ClientOf(c1).FindObject(id);
        return copy && copy->transform().position() == glm::vec3(30, 0, 0);
    }, 300));
}

TEST_F(Replication, ClientCopiesGlideToEachUpdateAndLandOnIt) {
    TestRuntime& c1 = Join("c1");
    Runtime& h = *host().runtime;
    GameObject* glider = h.templates().Instantiate("Glider", h.scenes().Active());
    ServerOf(host()).Spawn(*glider);
    const net::NetId id = glider->GetComponent<net::ReplicatedObject>()->netId();
    ASSERT_TRUE(group.StepUntil([&] { return ClientOf(c1).FindObject(id) != nullptr; }, 10));
    // Some quiet steps at the starting position, so that the movement measured below comes from
    // the one jump to x = 10.
    group.Step(10);
    glider->transform().SetPosition({10, 0, 0});
    auto x = [&] { return ClientOf(c1).FindObject(id)->transform().position().x; };
    // Stops at the first step in which the copy has moved at all; a copy that jumped would already
    // be at 10 and fail the next check.
    ASSERT_TRUE(group.StepUntil([&] { return x() > 0; }, 20));
    EXPECT_LT(x(), 10.0f);  // on its way, not there at once
    // The comparison is exact on purpose: the copy has to end on the sent value, not just close to
    // it.
    ASSERT_TRUE(group.StepUntil([&] { return x() == 10.0f; }, 10));  // one send interval later
}

TEST_F(Replication, TriggersFromTheOwnerPlayOnceOnEveryCopyAndParametersFollowTheServer) {
    TestRuntime& c1 = Join("c1");
    TestRuntime& c2 = Join("c2");
    const net::NetId id = ClientOf(c1).localPlayer()->netId();
    std::map<std::string, std::vector<std::string>> fired;
    auto listen = [&](const std::string& who, net::NetworkAnimator* a) {
        // The name is captured by value because the subscription outlives this call. The map is
        // shared by all listeners.
        a->triggered.Subscribe([&fired, who](const std::string& t) { fired[who].push_back(t); });
    };
    listen("host", ServerPlayerOf(c1).GetComponent<net::NetworkAnimator>());
    listen("c1", ClientOf(c1).FindObject(id)->GetComponent<net::NetworkAnimator>());
    listen("c2", ClientOf(c2).FindObject(id)->GetComponent<net::NetworkAnimator>());

    ClientOf(c1).FindObject(id)->GetComponent<net::NetworkAnimator>()->SetTrigger("Jump");
    EXPECT_EQ(fired["c1"], std::vector<std::string>{"Jump"});  // at once, on the owner
    group.Step(4);
    // Exactly one entry each: the owner already fired its trigger locally and must not play it
    // again when the server passes it on.
    for (const char* who : {"host", "c1", "c2"}) EXPECT_EQ(fired[who], std::vector<std::string>{"Jump"}) << who;

    // Someone who does not own it cannot fire it.
    ClientOf(c2).FindObject(id)->GetComponent<net::NetworkAnimator>()->SetTrigger("Attack");
    group.Step(4);
    // Still 1, so the "Attack" that c2 tried did not reach the server's copy.
    EXPECT_EQ(fired["host"].size(), 1u);

    // The parameters are set on the server's object although c1 owns the hero, and are then
    // awaited on a client that is not the owner.
    ServerPlayerOf(c1).GetComponent<net::NetworkAnimator>()->SetFloat("Speed", 0.5f);
    ServerPlayerOf(c1).GetComponent<net::NetworkAnimator>()->SetBool("Swimming", true);
    ASSERT_TRUE(group.StepUntil([&] {
        auto* a = ClientOf(c2).FindObject(id)->GetComponent<net::NetworkAnimator>();
        return a->GetFloat("Speed") == 0.5f && a->GetBool("Swimming");
    }, 10));
}

TEST_F(Replication, TriggerResetsFromTheOwnerOrTheServerReachEveryCopyOnce) {
    TestRuntime& c1 = Join("c1");
    TestRuntime& c2 = Join("c2");
    const net::NetId id = ClientOf(c1).localPlayer()->netId();
    auto* onServer = ServerPlayerOf(c1).GetComponent<net::NetworkAnimator>();
    auto* onOwner = ClientOf(c1).FindObject(id)->GetComponent<net::NetworkAnimator>();
    auto* onOther = ClientOf(c2).FindObject(id)->GetComponent<net::NetworkAnimator>();
    std::map<std::string, std::vector<std::string>> reset;
    for (auto [who, a] : {std::pair{"host", onServer}, {"c1", onOwner}, {"c2", onOther}})
        a->triggerReset.Subscribe([&reset, who](const std::string& t) { reset[who].push_back(t); });

    onOwner->ResetTrigger("Jump");
    EXPECT_EQ(reset["c1"], std::vector<std::string>{"Jump"});  // at once, on the owner
    group.Step(4);
    for (const char* who : {"host", "c1", "c2"}) EXPECT_EQ(reset[who], std::vector<std::string>{"Jump"}) << who;
    onServer->ResetTrigger("Land");
    group.Step(4);
    // A reset from the server also reaches the owner, while the owner's own "Jump" is still listed
    // only once.
    for (const char* who : {"host", "c1", "c2"}) EXPECT_EQ(reset[who], (std::vector<std::string>{"Jump", "Land"})) << who;

    // Someone who does not own it cannot reset it.
    onOther->ResetTrigger("Attack");
    group.Step(4);
    EXPECT_EQ(reset["host"].size(), 2u);
    // The refusal is logged by c2 itself, the side that tried, and the host's list stays at two
    // entries.
    EXPECT_EQ(c2.log.Count(LogLevel::Warning, "Trigger reset Attack on Hero ignored: only the server or an owner with "
                                              "authority resets triggers"),
              1);
}

TEST_F(Replication, ADedicatedServerRunsNoHooks) {
    ManagerOf(host()).StopHost();
    group.Step(2);
    // The same runtime starts again as a server alone, so this time no client shares its objects.
    ASSERT_TRUE(ManagerOf(host()).StartServer());
    group.Step(2);
    TestRuntime& c1 = Join("c1");
    TestHero& p1 = ServerPlayerOf(c1);
    p1.health = 9;
    ASSERT_TRUE(group.StepUntil([&] { return CopyOn(c1, p1.netId())->health == 9; }, 10));
    // On a host this write would run the hook at once, because its own client shares the object.
    // With no client here, the hook runs only on c1's copy.
    EXPECT_TRUE(p1.healthHooks.empty());
    EXPECT_EQ(CopyOn(c1, p1.netId())->healthHooks.size(), 1u);
    EXPECT_EQ(ClientOf(host()).active(), false);
}

}  // namespace
}  // namespace qs::test
