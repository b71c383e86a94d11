// The server measures every pose a client sends for its own player against how fast a player
// can move: a client that teleports is refused and put back, over real sockets on loopback, and
// the dedicated server's chunks follow where players are rather than where they claimed to be.
#include "engine/physics/character_controller.h"
#include "net/enet_transport.h"
#include "net/network_server.h"
#include "net/network_transform.h"
#include "support/jitter_relay.h"
#include "support/loopback_enet.h"
#include "support/spine_session.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/voxel_world.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

// A new player waits for its home chunk, which a worker thread makes, and may start above the
// ground: it has landed once its body walks and stands, the server has it where it stands and
// the server's world has nothing left to make.
bool Landed(const game::NetworkPlayer& mine, const game::NetworkPlayer& onServer, voxel::VoxelWorld& serverWorld) {
    const auto* body = mine.GetComponent<CharacterController>();
    return body && body->enabled() && body->isGrounded() && serverWorld.pendingGenerations() == 0 &&
           glm::distance(mine.transform().position(), onServer.transform().position()) < 0.01f;
}

TEST(MovementCheck, AClientTeleportingEveryFrameIsRefusedAndPutBackWhileTheServersChunksStayFlat) {
    SpineSession session(LoopbackTransport());
    TestRuntime& server = session.Dedicated();
    TestRuntime& cheater = session.Join("cheater");
    game::NetworkPlayer* mine = SpineSession::LocalPlayer(cheater);
    ASSERT_NE(mine, nullptr);
    game::NetworkPlayer& onServer = session.OnServer(cheater);
    voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(*server.runtime);
    ASSERT_NE(world, nullptr);
    // Land, and let the server settle around the player first.
    ASSERT_TRUE(session.group.StepUntil([&] { return Landed(*mine, onServer, *world); }, SOCKET_FRAMES));
    const glm::vec3 start = onServer.transform().position();
    const std::size_t chunksBefore = world->chunks().size();

    for (int frame = 0; frame < 600; ++frame) {
        const float far = 200.0f * static_cast<float>(frame % 50 + 1);
        mine->transform().SetPosition(start + glm::vec3(far, 0, -far));
        session.group.Step();
        ASSERT_LT(glm::distance(onServer.transform().position(), start), 3.0f) << "frame " << frame;
    }
    // Left alone, the cheater stands where the server has it.
    ASSERT_TRUE(session.group.StepUntil(
        [&] { return glm::distance(mine->transform().position(), onServer.transform().position()) < 0.01f; }, 200000));
    EXPECT_LT(glm::distance(mine->transform().position(), start), 3.0f);
    EXPECT_LE(world->chunks().size(), chunksBefore + chunksBefore / 10);
    EXPECT_TRUE(server.log.Contains("refused: it moved further than it can"));
    // The operator's console and metrics count each refused move.
    EXPECT_GE(net::NetworkServer::For(*server.runtime).counters.posesRefused, 100u);
}

TEST(MovementCheck, MovesAtRunningSpeedAreAccepted) {
    SpineSession session(LoopbackTransport());
    session.Dedicated();
    TestRuntime& runner = session.Join("runner");
    game::NetworkPlayer* mine = SpineSession::LocalPlayer(runner);
    ASSERT_NE(mine, nullptr);
    game::NetworkPlayer& onServer = session.OnServer(runner);
    ASSERT_TRUE(session.group.StepUntil(
        [&] { return Landed(*mine, onServer, *voxel::VoxelWorld::Instance(*session.group[0].runtime)); }, SOCKET_FRAMES));
    const glm::vec3 start = mine->transform().position();
    // 8 metres a second along the shore, a little under running speed.
    for (int frame = 1; frame <= 120; ++frame) {
        mine->transform().SetPosition(start + glm::vec3(8.0f * static_cast<float>(frame) / 60.0f, 0, 0));
        session.group.Step();
    }
    ASSERT_GT(mine->transform().position().x - start.x, 15.0f);
    ASSERT_TRUE(session.group.StepUntil(
        [&] { return glm::distance(onServer.transform().position(), mine->transform().position()) < 0.01f; }, 200000));
    EXPECT_FALSE(session.group[0].log.Contains("moved further than it can"));
    EXPECT_EQ(net::NetworkServer::For(*session.group[0].runtime).counters.posesRefused, 0u);
}

TEST(MovementCheck, StepsJustUnderTheSlackAddUpAndAreCorrected) {
    SpineSession session(LoopbackTransport());
    TestRuntime& server = session.Dedicated();
    TestRuntime& cheater = session.Join("cheater");
    game::NetworkPlayer* mine = SpineSession::LocalPlayer(cheater);
    game::NetworkPlayer& onServer = session.OnServer(cheater);
    ASSERT_TRUE(session.group.StepUntil([&] { return Landed(*mine, onServer, *voxel::VoxelWorld::Instance(*server.runtime)); },
                                        SOCKET_FRAMES));
    auto* sync = mine->GetComponent<net::NetworkTransform>();
    const auto* check = onServer.GetComponent<net::NetworkTransform>();
    sync->sendInterval = 0;  // a pose every frame, each a step a little shorter than the slack
    const float step = 0.95f * check->moveAllowance;
    const glm::vec3 start = onServer.transform().position();
    constexpr int FRAMES = 120;
    for (int frame = 0; frame < FRAMES; ++frame) {
        mine->transform().SetPosition(mine->transform().position() + glm::vec3(step, 0, 0));
        session.group.Step();
    }
    const float seconds = FRAMES * static_cast<float>(FRAME);
    const glm::vec3 d = onServer.transform().position() - start;
    // A frame more for the pose that was on its way when the run began.
    EXPECT_LE(std::hypot(d.x, d.z), check->maxHorizontalSpeed * (seconds + static_cast<float>(FRAME)) + check->moveAllowance)
        << "claimed " << step * FRAMES << " m in " << seconds << " s";
    EXPECT_TRUE(server.log.Contains("refused: it moved further than it can"));
}

TEST(MovementCheck, AFairRunnerOverAJitteryLinkIsNeverPutBack) {
    SpineSession session(LoopbackTransport());
    TestRuntime& server = session.Dedicated();
    // 0 to 83 ms each way, each datagram its own.
    JitterRelay relay(net::NetworkServer::For(*server.runtime).port(), 0, 5, 7);
    ASSERT_TRUE(relay.ok());
    server.runtime->AddHook(FrameStage::NetworkReceive, [&] { relay.Poll(); });
    TestRuntime& runner = session.Join("runner", {}, relay.port());
    game::NetworkPlayer* mine = SpineSession::LocalPlayer(runner);
    ASSERT_NE(mine, nullptr);
    game::NetworkPlayer& onServer = session.OnServer(runner);
    ASSERT_TRUE(session.group.StepUntil([&] { return Landed(*mine, onServer, *voxel::VoxelWorld::Instance(*server.runtime)); },
                                        SOCKET_FRAMES));
    const float speed = mine->body().firstPerson()->runSpeed;
    // The run is the test's alone: no gravity pulls the body between two of its poses.
    mine->body().firstPerson()->SetEnabled(false);
    const glm::vec3 start = mine->transform().position();
    for (int frame = 1; frame <= 300; ++frame) {
        mine->transform().SetPosition(start + glm::vec3(speed * static_cast<float>(frame) * static_cast<float>(FRAME), 0, 0));
        session.group.Step();
    }
    ASSERT_TRUE(session.group.StepUntil(
        [&] { return glm::distance(onServer.transform().position(), mine->transform().position()) < 0.01f; }, SOCKET_FRAMES));
    EXPECT_FALSE(server.log.Contains("moved further than it can"));
}

TEST(MovementCheck, TheDedicatedServerLetsGoOfUnmodifiedChunksFarFromEveryPlayer) {
    SpineSession session;
    TestRuntime& server = session.Dedicated();
    TestRuntime& walker = session.Join("walker");
    game::NetworkPlayer& onServer = session.OnServer(walker);
    voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(*server.runtime);
    session.group.Step(60);
    // The server takes the player somewhere (the client is put there with it) and back again.
    auto takeTo = [&](glm::vec3 to) {
        onServer.transform().SetPosition(to);
        return session.group.StepUntil(
            [&] { return glm::distance(SpineSession::LocalPlayer(walker)->transform().position(), to) < 1.0f; }, 600);
    };
    const glm::vec3 away = onServer.transform().position() + glm::vec3(200, 0, 0);
    ASSERT_TRUE(takeTo(away));
    const auto there = voxel::ChunkCoord::OfPosition(glm::dvec3(away));
    auto chunksThere = [&] {
        int n = 0;
        world->chunks().ForEach([&](voxel::Chunk& c) { n += c.coord().x == there.x && c.coord().z == there.z; });
        return n;
    };
    ASSERT_TRUE(session.group.StepUntil([&] { return chunksThere() > 1; }, 600));
    // An edit there keeps its chunk whatever happens.
    const glm::dvec3 edited = glm::dvec3(away) + glm::dvec3(0, -2, 0);
    ASSERT_TRUE(world->PlaceVoxel(edited, world->content().Voxel("Stone")));
    ASSERT_TRUE(takeTo(away + glm::vec3(300, 0, 0)));
    EXPECT_TRUE(session.group.StepUntil([&] { return chunksThere() == 1; }, 600)) << "only the edited chunk stays";
    EXPECT_NE(world->chunks().Find(voxel::ChunkCoord::OfPosition(edited)), nullptr);
}

}  // namespace
}  // namespace qs::test
