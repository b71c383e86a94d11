// The world state over the in-memory network with a host and two clients: naming, join and
// leave announcements, the top-player board, island shapes, the world a joining client grows,
// the character handshake and the dedicated server's preparations.
#include "engine/physics/character_controller.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/frontend/dedicated_server_message.h"
#include "game/world/random_world.h"
#include "net/core_messages.h"
#include "net/network_connection.h"
#include "support/spine_session.h"
#include "voxel/voxel_world.h"
#include "voxel/voxel_world_object.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

using game::NetworkPlayer;
using game::WorldState;

const std::string JOINED = " has joined the game", LEFT = " left the game";

// Copies out the first Island step, which is the one the island size is written to.
voxel::TerrainStep IslandStep(Runtime& r) {
    for (const auto& step : voxel::VoxelWorld::Instance(r)->world().terrain)
        if (step.operation == voxel::TerrainOperation::Island) return step;
    // The fatal gtest assertions need a function returning void, so this records the failure and
    // the caller goes on with an empty step.
    ADD_FAILURE() << "no island step";
    return {};
}

class WorldStateSession : public ::testing::Test {
protected:
    SpineSession s;
};

TEST_F(WorldStateSession, PlayersAreNamedInTurnAndEveryoneSeesJoinsAndTheLeave) {
    TestRuntime& host = s.Host();
    TestRuntime& c1 = s.Join("c1");
    TestRuntime& c2 = s.Join("c2");
    s.group.Step(3);
    EXPECT_EQ(s.OnServer(host).playerName.get(), "Player1");
    EXPECT_EQ(s.OnServer(c1).playerName.get(), "Player2");
    EXPECT_EQ(s.OnServer(c2).playerName.get(), "Player3");
    EXPECT_EQ(SpineSession::LocalPlayer(c2)->playerName.get(), "Player3");
    // The host's own player is in the registry too, hence three for two clients.
    EXPECT_EQ(s.World().NetworkPlayers.size(), 3u);
    // Each one sees its own arrival and every later one.
    for (const char* name : {"Player1", "Player2", "Player3"})
        EXPECT_EQ(host.log.Count(name + JOINED), 1) << name;
    // c1 joined second, so it is checked from its own line onward and not for Player1's.
    for (const char* name : {"Player2", "Player3"}) EXPECT_EQ(c1.log.Count(name + JOINED), 1) << name;
    EXPECT_EQ(c2.log.Count("Player3" + JOINED), 1);
    // Every copy knows every name.
    for (TestRuntime* t : {&c1, &c2}) EXPECT_EQ(SpineSession::CopyOn(*t, s.OnServer(c1))->playerName.get(), "Player2");

    // The server learns of the leave only some frames later, so both logs are polled. The line has
    // to reach the remaining client as well as the host.
    SpineSession::Manager(c2).StopClient();
    ASSERT_TRUE(s.group.StepUntil(
        [&] { return c1.log.Count("Player3" + LEFT) == 1 && host.log.Count("Player3" + LEFT) == 1; },
        60));
    EXPECT_EQ(s.World().NetworkPlayers.size(), 2u);
}

TEST_F(WorldStateSession, ANameTakenByAPlayerWhoChoseItPushesTheNewcomerOn) {
    TestRuntime& host = s.Host();
    s.OnServer(host).playerName = "Player2";  // chosen, not given
    TestRuntime& c1 = s.Join("c1");
    // As the second player c1 would be Player2. That name is taken, so it moves on to the next
    // number and the holder keeps its name.
    EXPECT_EQ(s.OnServer(c1).playerName.get(), "Player3");
    EXPECT_EQ(s.OnServer(host).playerName.get(), "Player2");
}

TEST_F(WorldStateSession, TheBoardIsBuiltForTwoOrMoreOnlyWhenItChangesAndShowsTheDeadInRed) {
    TestRuntime& host = s.Host();
    WorldState& world = s.World();
    NetworkPlayer& p1 = s.OnServer(host);
    world.RebuildTopPlayers();
    EXPECT_EQ(p1.topPlayers.get(), "") << "one player gets no board";
    // The remembered board stays empty as well, so the first board for two or more players counts
    // as a change.
    EXPECT_EQ(world.previousTopPlayers, "");

    TestRuntime& c1 = s.Join("c1");
    TestRuntime& c2 = s.Join("c2");
    NetworkPlayer& p2 = s.OnServer(c1);
    NetworkPlayer& p3 = s.OnServer(c2);
    s.group.Step(3);  // every score reset has arrived
    // The three scores differ, so the expected order does not depend on how ties are settled.
    p1.score = 12;
    p2.score = 7;
    p2.health = 0;  // exactly 0 is dead
    p3.score = 0;
    world.RebuildTopPlayers();
    // The dead player's name and score are wrapped in red together, and every line, the last
    // included, ends in a newline.
    const std::string expected =
        "<color=green>Top Players</color>\nPlayer1: 12\n<color=red>Player2: 7</color>\nPlayer3: 0\n";
    EXPECT_EQ(p3.topPlayers.get(), expected);
    EXPECT_EQ(world.NetworkPlayers.front().Get(), &p1) << "the registry is in board order";
    EXPECT_EQ(world.NetworkPlayers.back().Get(), &p3);
    // The server's field is set by the rebuild itself, but the client's copy follows by
    // replication, so this one has to wait.
    ASSERT_TRUE(s.group.StepUntil([&] { return SpineSession::LocalPlayer(c1)->topPlayers.get() == expected; }, 30));

    // Unchanged scores and states: the same text is not handed out again.
    p3.topPlayers.Set("stale");
    // The text built here equals previousTopPlayers, so the players' fields are not written and
    // the marker survives. A second write would replace it with the board.
    world.RebuildTopPlayers();
    EXPECT_EQ(p3.topPlayers.get(), "stale");
}

TEST_F(WorldStateSession, TheBoardTakesANewcomerOnDropsOneWhoLeftAndGoesWhenOneIsLeft) {
    TestRuntime& host = s.Host();
    TestRuntime& c1 = s.Join("c1");
    TestRuntime& c2 = s.Join("c2");
    auto board = [&](TestRuntime& t) { return SpineSession::LocalPlayer(t)->topPlayers.get(); };
    auto shown = [&](TestRuntime& t) {
        Transform* text = t->scenes().Find("GameUICanvas")->transform().Find("TopPlayers");
        return text->gameObject().activeSelf() ? text->gameObject().GetComponent<ui::Text>()->text : std::string();
    };
    // Every one sees the newest arrival from the start, at 0 once its reset has come.
    ASSERT_TRUE(s.group.StepUntil([&] {
        return board(c2).find("Player3: 0\n") != std::string::npos && board(host) == board(c2) && board(c1) == board(c2);
    }, 60)) << board(host);
    EXPECT_EQ(shown(c1), board(c1));

    SpineSession::Manager(c2).StopClient();
    ASSERT_TRUE(s.group.StepUntil([&] { return board(host).find("Player3") == std::string::npos && board(c1) == board(host); }, 60))
        << board(host);
    EXPECT_EQ(board(host), "<color=green>Top Players</color>\nPlayer1: 0\nPlayer2: 0\n");

    SpineSession::Manager(c1).StopClient();
    ASSERT_TRUE(s.group.StepUntil([&] { return board(host).empty(); }, 60)) << "a board of one is none";
    EXPECT_EQ(shown(host), "") << "and the HUD hides it";
}

TEST(WorldStateIsland, TheIslandSizePreferenceChoosesTheShapeAndOtherValuesKeepTheDefaults) {
    struct Case {
        const char* label;
        // No value means the preference is not written at all, which is a separate case from a
        // stored 0 although both lead to the same shape.
        std::optional<float> stored;
        float radius, slope;
    };
    for (const Case& c : {Case{"missing", std::nullopt, 0, 0.15f}, Case{"0", 0.0f, 0, 0.15f}, Case{"1", 1.0f, 50, 0.1f},
                          Case{"2", 2.0f, 100, 0.075f}, Case{"1.5", 1.5f, 50, 0.1f}}) {
        SpineSession s;
        // The preference must be stored before the host's world is shaped, so it is written in the
        // setup callback and each case gets a session of its own.
        TestRuntime& host = s.Host([&](Runtime& r) {
            if (c.stored) r.prefs().SetFloat("IslandSize", *c.stored);
        });
        const voxel::TerrainStep step = IslandStep(*host.runtime);
        // The parameters are doubles but the expected shapes are floats, so both sides are
        // compared at float precision.
        EXPECT_FLOAT_EQ(static_cast<float>(step.Param(0)), c.radius) << c.label;
        EXPECT_FLOAT_EQ(static_cast<float>(step.Param(1)), c.slope) << c.label;
    }
}

TEST_F(WorldStateSession, AJoiningClientGrowsTheServersWorldAndKeepsItsOwnLastGame) {
    TestRuntime& host = s.Host([](Runtime& r) {
        r.prefs().SetInt("IdLastGame", 0);
        r.prefs().SetInt("SeedLastGame", 4242);
        r.prefs().SetFloat("IslandSize", 2);
    });
    // The client stores another seed and no island size, so a seed of 4242 and a radius of 100 on
    // its side can only have come from the server.
    TestRuntime& c1 = s.Join("c1", [](Runtime& r) {
        r.prefs().SetInt("IdLastGame", 0);
        r.prefs().SetInt("SeedLastGame", 17);
    });
    const voxel::WorldDefinition& served = voxel::VoxelWorld::Instance(*host.runtime)->world();
    const voxel::WorldDefinition& grown = voxel::VoxelWorld::Instance(*c1.runtime)->world();
    EXPECT_EQ(served.seed, 4242);
    EXPECT_EQ(grown.seed, 4242);
    EXPECT_EQ(grown.name, served.name);
    EXPECT_DOUBLE_EQ(IslandStep(*c1.runtime).Param(0), 100);
    EXPECT_DOUBLE_EQ(IslandStep(*c1.runtime).Param(1), IslandStep(*host.runtime).Param(1));
    EXPECT_EQ(c1->prefs().GetInt("SeedLastGame"), 17) << "the client's own last game is untouched";
    // Same world, same seed, same island: the same terrain where both have generated it.
    const voxel::TerrainGenerator& a = voxel::VoxelWorld::Instance(*host.runtime)->generator();
    const voxel::TerrainGenerator& b = voxel::VoxelWorld::Instance(*c1.runtime)->generator();
    // Eleven points on a slanted line from (-200, -100) to (200, 100) pass through the centre and
    // end well beyond the radius of 100. The heights must be exactly equal, not merely close.
    for (int x = -200; x <= 200; x += 40) EXPECT_EQ(a.Sample(x, x / 2).height, b.Sample(x, x / 2).height) << x;
}

TEST_F(WorldStateSession, EveryConnectionGetsOnePlayerOnItsOwnSpotFacingTheIslandAxis) {
    TestRuntime& host = s.Host();
    TestRuntime& c1 = s.Join("c1");
    TestRuntime& c2 = s.Join("c2");
    TestRuntime& c3 = s.Join("c3");
    // The first player starts on the template's spot; the others stand apart from everyone,
    // and each looks horizontally at the island's axis from where it stands.
    std::vector<glm::vec3> starts;
    int index = 0;
    for (TestRuntime* t : {&host, &c1, &c2, &c3}) {
        // Labels a failure with the player's place in the loop: 0 is the host, 1 to 3 are the
        // clients in joining order.
        SCOPED_TRACE(index++);
        NetworkPlayer& p = s.OnServer(*t);
        const glm::vec3 at = p.transform().position();
        // The axis is the vertical through x = z = 0, so height is left out: from (12, 12) the
        // direction is about (-0.71, 0, -0.71). A start exactly on the axis would have no
        // direction to normalize.
        const glm::vec3 toAxis = glm::normalize(glm::vec3(-at.x, 0, -at.z));
        EXPECT_NEAR(glm::dot(p.transform().forward(), toAxis), 1.0f, 1e-4f);
        // The player's own copy stands where the server put it.
        const glm::vec3 own = SpineSession::LocalPlayer(*t)->transform().position();
        // Only x and z are compared, so a difference in height between the two copies does not
        // fail the test.
        EXPECT_NEAR(glm::distance(glm::vec2(own.x, own.z), glm::vec2(at.x, at.z)), 0.0f, 0.01f);
        starts.push_back(at);
    }
    EXPECT_EQ(glm::vec2(starts[0].x, starts[0].z), glm::vec2(12, 12));
    // Two upright bodies of equal radius touch when their centres are one diameter apart, so any
    // smaller horizontal distance is an overlap.
    const float bodyWidth = 2 * s.OnServer(host).GetComponent<CharacterController>()->radius;
    for (std::size_t i = 0; i < starts.size(); ++i)
        for (std::size_t j = i + 1; j < starts.size(); ++j)
            EXPECT_GE(glm::distance(glm::vec2(starts[i].x, starts[i].z), glm::vec2(starts[j].x, starts[j].z)), bodyWidth)
                << i << " and " << j << " overlap";

    // A second request (any index) makes no second player.
    net::NetworkClient::For(*c1.runtime).Send(game::CustomNetworkManager::CharacterSelectionMessage{5});
    s.group.Step(5);
    // Still the host and three clients; the refused request added nothing to the registry.
    EXPECT_EQ(s.World().NetworkPlayers.size(), 4u);
    EXPECT_TRUE(host.log.Contains("asked for a second character"));
}

TEST_F(WorldStateSession, ADedicatedServerKeepsTerrainAroundEveryPlayerAndShowsOnlyItsNotice) {
    TestRuntime& server = s.Dedicated();
    TestRuntime& c1 = s.Join("c1");
    TestRuntime& c2 = s.Join("c2");
    s.group.Step(2);
    for (TestRuntime* t : {&c1, &c2}) {
        auto* behaviour = s.OnServer(*t).GetComponent<voxel::VoxelWorldObject>();
        // Fatal, because the lines after it dereference the pointer.
        ASSERT_NE(behaviour, nullptr);
        EXPECT_TRUE(behaviour->isActiveAndEnabled());
        EXPECT_EQ(behaviour->chunkExtents, glm::ivec3(2, 1, 2));
        // Clients leave their copies alone.
        EXPECT_FALSE(SpineSession::CopyOn(*t, s.OnServer(*t))->GetComponent<voxel::VoxelWorldObject>()->enabled());
    }
    // A dedicated server has no player of its own, so the numbering starts with the first client.
    EXPECT_EQ(s.OnServer(c1).playerName.get(), "Player1");
    GameObject* canvas = server->scenes().Find("DedicatedServerMessageCanvas");
    ASSERT_NE(canvas, nullptr);
    EXPECT_NE(canvas->GetComponent<ui::Canvas>(), nullptr);
    EXPECT_FALSE(canvas->GetComponent<ui::GraphicRaycaster>()->enabled()) << "the overlay takes no input";
    Transform* text = canvas->transform().Find("DedicatedServerMessage/MessageText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->gameObject().GetComponent<ui::Text>()->text, game::DedicatedServerMessage::TEXT);
    // An alpha of 1 makes the black image opaque, so nothing behind it shows through.
    EXPECT_EQ(canvas->transform().Find("DedicatedServerMessage")->gameObject().GetComponent<ui::Image>()->color,
              (ui::Color{0, 0, 0, 1}));
    EXPECT_TRUE(voxel::VoxelWorld::Instance(*server.runtime)->settings.serverMode);
}

TEST_F(WorldStateSession, OnAHostThePlayersWorldBehaviourIsLeftAsItWas) {
    s.Host();
    TestRuntime& c1 = s.Join("c1");
    // A host leaves the component disabled with extents of (1, 1, 1), whereas a dedicated server
    // enables it and widens it to (2, 1, 2).
    EXPECT_FALSE(s.OnServer(c1).GetComponent<voxel::VoxelWorldObject>()->enabled());
    EXPECT_EQ(s.OnServer(c1).GetComponent<voxel::VoxelWorldObject>()->chunkExtents, glm::ivec3(1, 1, 1));
}

TEST_F(WorldStateSession, CallsArrivingAtTheWrongSideAreDroppedWithTheirLine) {
    TestRuntime& host = s.Host();
    TestRuntime& c1 = s.Join("c1");
    WorldState& world = s.World();
    const net::RemoteCallTable& table = *world.RemoteCalls();
    // Builds the message by hand, so that a call can be sent in the direction it is not meant for.
    // No arguments are written: the expected lines complain about the side, so that check has to
    // come before any argument is read.
    auto call = [&](const char* name) {
        net::RemoteCallMessage m;
        m.netId = world.netId();
        m.componentIndex = world.componentIndex();
        // A call travels as its position in the table, not as its name, so the name is looked up
        // here. An unknown name would leave callIndex as it was constructed.
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table.At(i)->name == name) m.callIndex = static_cast<std::uint16_t>(i);
        return m;
    };
    for (const char* rpc : {"RpcSetChunkData", "SendMessageToAllPlayers", "SendPlayerInfoMessageToAllPlayers"})
        net::NetworkClient::For(*c1.runtime).Send(call(rpc));
    net::NetworkClient::For(*c1.runtime).Send(call("TargetUpdateChangedChunks"));
    // The host's own client shares the server's runtime and is skipped, so the command goes to c1
    // alone.
    net::NetworkServer::For(*host.runtime).ForEachReady([&](net::NetworkConnection& c) {
        if (!c.sharesServerRuntime()) c.Send(call("CmdRequestChangedChunks"));
    });
    s.group.Step(3);
    for (const char* rpc : {"RpcSetChunkData", "SendMessageToAllPlayers", "SendPlayerInfoMessageToAllPlayers"})
        EXPECT_EQ(host.log.Count(LogLevel::Warning, std::string("RPC ") + rpc + " called on server."), 1) << rpc;
    EXPECT_EQ(host.log.Count(LogLevel::Warning, "TargetRPC TargetUpdateChangedChunks called on server."), 1);
    // The client reports the misplaced command as an error, while the server only warns about the
    // calls it drops.
    EXPECT_EQ(c1.log.Count(LogLevel::Error, "Command CmdRequestChangedChunks called on client."), 1);
}

}  // namespace
}  // namespace qs::test
