// Chunk synchronisation over the in-memory network: live changes reach every client and the
// host's own view (a chunk once a frame however often it changed), also clients that never grew
// the chunk; a late joiner asks once it has its world and its player and receives exactly the
// modified chunks (also ones it never grew), and asked again what changed since; an edited chunk
// travels as its few changed cells; and a malformed or lying chunk call is refused with a line and
// leaves the chunk as it was.
#include "game/hosting/custom_network_manager.h"
#include "net/network_connection.h"
#include "support/spine_session.h"
#include "voxel/raw_chunk_codec.h"
#include "voxel/voxel_world.h"
#include "voxel/world_hash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qs::test {
namespace {

using game::WorldState;

// Dereferences the instance unchecked, so it may be called only for a runtime that already has a
// voxel world.
voxel::VoxelWorld& Env(TestRuntime& t) { return *voxel::VoxelWorld::Instance(*t.runtime); }
// Covers modified chunks only: the result holds their number and a hash, so two worlds can be
// compared without walking through their chunks.
voxel::WorldHash Hash(TestRuntime& t) { return voxel::ModifiedChunksHash(Env(t)); }

// Positions in ten different chunks: half near the start, half far beyond any client's reach.
std::vector<glm::dvec3> TenChunkSpots() {
    std::vector<glm::dvec3> out;
    // Chunks are 16 cells wide, so x runs 3.5, 19.5, 35.5 and so on, one spot in each of five
    // neighbouring chunks.
    for (int i = 0; i < 5; ++i) out.push_back({i * 16.0 + 3.5, 30.5, 5.5});
    // x from 600.5 to 664.5 falls into five further chunks, so the ten spots mark ten chunks and
    // none twice.
    for (int i = 0; i < 5; ++i) out.push_back({600.5 + i * 16.0, 40.5, -700.5});
    return out;
}

bool SameChunk(TestRuntime& a, TestRuntime& b, const glm::dvec3& at) {
    const voxel::Chunk* x = Env(a).GetChunkAt(at);
    const voxel::Chunk* y = Env(b).GetChunkAt(at);
    // A chunk missing on either side, or not yet generated in b, gives false rather than a crash,
    // so this can serve as a polling condition while data is still on its way. The order matters:
    // a is the reference and b the receiver.
    return x && y && y->generated && x->SameContent(*y);
}

class ChunkSync : public ::testing::Test {
protected:
    bool Initialized(TestRuntime& t) {
        // Steps the whole group, because the client's start-up depends on the server's frames too.
        // Gives false when 600 steps were not enough.
        return s.group.StepUntil([&] { return Env(t).isInitialized(); }, 600);
    }
    SpineSession s;
};

TEST_F(ChunkSync, AClientJoiningAnUntouchedWorldIsSentNoChunks) {
    TestRuntime& server = s.Dedicated();
    TestRuntime& c1 = s.Join("c1");
    ASSERT_TRUE(Initialized(c1));
    // Leaves time for the late-join request to arrive and be answered before the absence of chunks
    // is checked.
    s.group.Step(10);
    EXPECT_EQ(Hash(c1).chunks, 0u);
    EXPECT_FALSE(server.log.Contains("changed chunks to connection"));
}

TEST_F(ChunkSync, ALateJoinerReceivesEveryModifiedChunkAcrossFramesIncludingOnesItNeverGrew) {
    TestRuntime& host = s.Host();
    // 10 chunks at 3 a frame go out as 3, 3, 3 and 1. It is set before the join, since joining is
    // what sets off the answer.
    s.World().changedChunksPerFrame = 3;  // the answer spreads over four frames
    const voxel::VoxelDefinition* stone = Env(host).content().Voxel("Stone");
    for (const glm::dvec3& at : TenChunkSpots()) ASSERT_TRUE(Env(host).PlaceVoxel(at, stone));
    ASSERT_EQ(Hash(host).chunks, 10u);

    TestRuntime& c1 = s.Join("c1");
    ASSERT_TRUE(s.group.StepUntil([&] { return Hash(c1).chunks == 10; }, 600));
    // The wait above stops as soon as the tenth chunk is in; these extra frames would bring to
    // light a chunk sent beyond the ten.
    s.group.Step(5);
    EXPECT_EQ(host.log.Count("Sending 10 changed chunks to connection 1"), 1);
    EXPECT_EQ(Hash(c1).hash, Hash(host).hash);
    EXPECT_EQ(Hash(c1).chunks, 10u) << "nothing sent twice or extra";
    for (const glm::dvec3& at : TenChunkSpots()) {
        EXPECT_TRUE(SameChunk(host, c1, at)) << at.x;
        // The definition is looked up in the client's own content, not compared with the host's
        // pointer.
        EXPECT_EQ(Env(c1).GetVoxelDefinition(at), Env(c1).content().Voxel("Stone"));
    }
}

TEST_F(ChunkSync, ABlockBrokenOnTheServerChangesBothClientsAndTheHostsView) {
    TestRuntime& host = s.Host();
    TestRuntime& c1 = s.Join("c1");
    TestRuntime& c2 = s.Join("c2");
    ASSERT_TRUE(Initialized(c1) && Initialized(c2));
    s.group.Step(5);
    int hostRedraws = 0;
    // Subscribed only after both clients are in and the world has settled, so redraws from
    // start-up are not counted.
    Env(host).chunkRedrawRequested.Subscribe([&](const voxel::ChunkRedraw&) { ++hostRedraws; });

    // The highest solid cell under the host's player.
    const glm::vec3 feet = SpineSession::LocalPlayer(host)->transform().position();
    // Adding 0.5 to the floored x and z gives the middle of the cell column, and 0.5 below the
    // terrain height is the middle of the top solid cell: a height of 31 gives y = 30.5.
    glm::dvec3 at(std::floor(feet.x) + 0.5, Env(host).GetTerrainHeight(feet) - 0.5, std::floor(feet.z) + 0.5);
    ASSERT_NE(Env(host).GetVoxelDefinition(at), nullptr);
    // Placing a null definition empties the cell, which is how a block is broken.
    ASSERT_TRUE(Env(host).PlaceVoxel(at, nullptr));
    ASSERT_TRUE(s.group.StepUntil([&] { return SameChunk(host, c1, at) && SameChunk(host, c2, at); }, 60));
    for (TestRuntime* t : {&host, &c1, &c2}) {
        EXPECT_EQ(Env(*t).GetVoxelDefinition(at), nullptr) << t->runtime->options().name;
        EXPECT_EQ(Hash(*t).hash, Hash(host).hash);
    }
    EXPECT_GT(hostRedraws, 0);
    // The one modified chunk comes from the edit itself. A host that also took in its own
    // broadcast could count more.
    EXPECT_EQ(Hash(host).chunks, 1u) << "the host applies nothing to its own world";
}

TEST_F(ChunkSync, OnlyTheChunksOwnBytesTravelOnceAFrame) {
    TestRuntime& server = s.Dedicated();
    TestRuntime& c1 = s.Join("c1");
    ASSERT_TRUE(Initialized(c1));
    s.group.Step(10);
    net::NetworkConnection* toClient = nullptr;
    net::NetworkServer::For(*server.runtime).ForEachConnection([&](net::NetworkConnection& c) { toClient = &c; });
    ASSERT_NE(toClient, nullptr);

    const glm::dvec3 at(3.5, 30.5, 5.5);
    const std::uint64_t before = toClient->bytesSent();
    // Five blocks of one chunk changed in one frame: one transfer of the chunk as it ends up,
    // as its five changed cells.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Env(server).PlaceVoxel(at + glm::dvec3(i, 0, 0), Env(server).content().Voxel("Sand")));
    std::vector<std::uint8_t> raw;
    const std::size_t length = Env(server).GetChunkChanges(*Env(server).GetChunkAt(at), raw);
    ASSERT_EQ(voxel::RawChunkCodec::VersionOf(raw.data(), length), voxel::RAW_DIFFERENCE_VERSION);
    ASSERT_TRUE(s.group.StepUntil([&] { return SameChunk(server, c1, at); }, 60));
    const std::uint64_t sent = toClient->bytesSent() - before;
    EXPECT_GE(sent, length);
    EXPECT_LT(sent, length + 60) << "the call carried more than the chunk's " << length << " bytes";
    EXPECT_LE(length, 5 + 1 + 5 + 2 + 5 * 3 + 2u) << "the header, \"Sand\", and five cells";
}

TEST_F(ChunkSync, EveryLiveEditReachesAClientThatNeverGrewTheChunk) {
    TestRuntime& server = s.Dedicated();
    TestRuntime& c1 = s.Join("c1");
    ASSERT_TRUE(Initialized(c1));
    s.group.Step(10);
    // Far beyond what the client grows around it: it learns of the chunk only from the edits.
    const glm::dvec3 far(600.5, 40.5, -700.5);
    ASSERT_EQ(Env(c1).GetChunkAt(far), nullptr);
    voxel::VoxelWorld& w = Env(server);
    ASSERT_TRUE(w.PlaceVoxel(far, w.content().Voxel("Brick")));
    ASSERT_TRUE(s.group.StepUntil([&] { return SameChunk(server, c1, far); }, 30));
    // A hit the server applies as it applies a player's blow.
    voxel::Chunk* chunk = nullptr;
    int index = 0;
    w.GetVoxel(far, &chunk, &index);
    w.DamageVoxel(voxel::VoxelHitInfo::OnVoxel(*chunk, index, far, far, {0, 1, 0}), 7,
                  voxel::EditEffects{.dropItems = false, .particles = false, .sound = false});
    ASSERT_TRUE(w.PlaceVoxel(far + glm::dvec3(1, 0, 0), w.content().Voxel("Sand")));
    ASSERT_TRUE(s.group.StepUntil([&] { return SameChunk(server, c1, far); }, 30));
    EXPECT_EQ(Env(c1).GetChunkAt(far)->DamageAt(index), 7);
    EXPECT_EQ(Hash(c1).Line(), Hash(server).Line());
    // It stays held, as every modified chunk, however far the client is from it.
    s.group.Step(120);
    EXPECT_EQ(Hash(c1).Line(), Hash(server).Line());
}

TEST_F(ChunkSync, AMalformedOrLyingChunkIsRefusedWithALineAndTheChunkIsUntouched) {
    TestRuntime& server = s.Dedicated();
    TestRuntime& c1 = s.Join("c1");
    ASSERT_TRUE(Initialized(c1));
    s.group.Step(5);  // its late-join request is answered (with nothing)
    WorldState& world = s.World();
    const glm::dvec3 at(3.5, 30.5, 5.5);
    // The server's real content for the chunk, after a change the client never hears of.
    ASSERT_TRUE(Env(server).PlaceVoxel(at, Env(server).content().Voxel("Stone"), voxel::PlaceOptions{.raiseEvents = false}));
    std::vector<std::uint8_t> good;
    const auto length = static_cast<std::int32_t>(Env(server).GetChunkRawData(*Env(server).GetChunkAt(at), good));
    good.resize(static_cast<std::size_t>(length));
    const glm::vec3 pos = Env(server).GetChunkAt(at)->position();
    const std::string chunkName = "chunk (0, 1, 0)";

    struct Case {
        const char* what;
        glm::vec3 position;
        std::vector<std::uint8_t> block;
        std::int32_t incLength;
        std::string line;  // a fragment of the refusal
    };
    std::vector<std::uint8_t> badMagic = good;
    badMagic[0] = 'X';
    std::vector<std::uint8_t> badPalette = good;
    badPalette[5] = 70;  // more palette entries than the format allows
    // And as a difference: cut off, and with an extra on a cell that the result leaves empty.
    std::vector<std::uint8_t> difference;
    difference.resize(Env(server).GetChunkChanges(*Env(server).GetChunkAt(at), difference));
    ASSERT_EQ(voxel::RawChunkCodec::VersionOf(difference.data(), difference.size()), voxel::RAW_DIFFERENCE_VERSION);
    const std::vector<std::uint8_t> cutDifference(difference.begin(), difference.end() - 1);
    voxel::ChunkDifference lying;
    const auto emptied = static_cast<std::uint16_t>(voxel::VoxelIndex(3, 15, 5));
    lying.cells.push_back({emptied, voxel::MakeCell(voxel::EMPTY_VOXEL)});
    lying.extras.push_back({emptied, 1, voxel::WHITE_TINT});
    std::vector<std::uint8_t> lyingDifference(voxel::RAW_CHUNK_MAX_SIZE);
    lyingDifference.resize(voxel::RawChunkCodec::EncodeDifference(lying, Env(server).content(), lyingDifference.data(),
                                                                 lyingDifference.size()));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {"a length beyond the block", pos, good, length + 10, "RpcSetChunkData dropped: incLength " +
                                                                  std::to_string(length + 10) + " is larger than its " +
                                                                  std::to_string(length) + "-byte block"},
        {"no length", pos, good, 0, "RPC RpcSetChunkData dropped: argument incLength out of range"},
        {"a negative length", pos, good, -4, "RPC RpcSetChunkData dropped: argument incLength out of range"},
        {"a block beyond the raw maximum", pos, std::vector<std::uint8_t>(voxel::RAW_CHUNK_MAX_SIZE + 1), length,
         "RPC RpcSetChunkData dropped: argument chunkData too long"},
        {"no position", {nan, pos.y, pos.z}, good, length, "RPC RpcSetChunkData dropped: argument chunkPos not finite"},
        {"a position above the world", {pos.x, 5000, pos.z}, good, length, "lies outside the world's height"},
        {"a cut-off chunk", pos, good, length - 3, "Raw data for " + chunkName + " rejected"},
        {"a wrong magic", pos, badMagic, length, "Raw data for " + chunkName + " rejected"},
        {"a palette too large", pos, badPalette, length, "Raw data for " + chunkName + " rejected"},
        {"a cut-off difference", pos, cutDifference, static_cast<std::int32_t>(cutDifference.size()),
         "Raw data for " + chunkName + " rejected: bad extra count"},
        {"a difference that does not fit the terrain", pos, lyingDifference, static_cast<std::int32_t>(lyingDifference.size()),
         "Raw data for " + chunkName + " rejected: extra on an empty voxel"},
    };
    voxel::Chunk before;
    for (const Case& c : cases) {
        voxel::Chunk* chunk = Env(c1).GetChunkAt(at, true);
        ASSERT_TRUE(s.group.StepUntil([&] { return chunk->generated; }, 200));
        before.CopyContentFrom(*chunk);
        c1.log.Clear();
        world.SendRpc(&WorldState::RpcSetChunkData, c.position, c.block, c.incLength);
        s.group.Step(3);
        EXPECT_TRUE(c1.log.Contains(c.line)) << c.what;
        EXPECT_TRUE(Env(c1).GetChunkAt(at)->SameContent(before)) << c.what;
        EXPECT_EQ(Hash(c1).chunks, 0u) << c.what;
    }

    // A block longer than its length, as a sender of the whole shared buffer makes it: the first
    // incLength bytes are the chunk.
    std::vector<std::uint8_t> wholeBuffer = good;
    wholeBuffer.resize(voxel::RAW_CHUNK_MAX_SIZE, 0xEE);
    world.SendTarget(*net::NetworkServer::For(*server.runtime).FindConnection(1), &WorldState::TargetUpdateChangedChunks,
                     pos, wholeBuffer, length);
    ASSERT_TRUE(s.group.StepUntil([&] { return SameChunk(server, c1, at); }, 30));
    EXPECT_EQ(Env(c1).GetVoxelDefinition(at), Env(c1).content().Voxel("Stone"));
}

TEST_F(ChunkSync, AChangedChunksRequestIsAnsweredOnlyToItsSenderAndAgainWithWhatChangedSince) {
    TestRuntime& host = s.Host();
    ASSERT_TRUE(Env(host).PlaceVoxel({3.5, 30.5, 5.5}, Env(host).content().Voxel("Stone")));
    TestRuntime& c1 = s.Join("c1");
    TestRuntime& c2 = s.Join("c2");
    ASSERT_TRUE(s.group.StepUntil([&] { return Hash(c1).chunks == 1 && Hash(c2).chunks == 1; }, 600));

    WorldState& onC1 = *WorldState::Instance(*c1.runtime);
    // c1 names c2's player, and nobody.
    onC1.SendCommand(&WorldState::CmdRequestChangedChunks,
                     static_cast<net::ReplicatedObject*>(SpineSession::CopyOn(c1, *SpineSession::LocalPlayer(c2))->replicated()));
    onC1.SendCommand(&WorldState::CmdRequestChangedChunks, static_cast<net::ReplicatedObject*>(nullptr));
    s.group.Step(5);
    EXPECT_EQ(host.log.Count("CmdRequestChangedChunks from connection 1 dropped: the requester belongs to connection 2"), 1);
    EXPECT_EQ(host.log.Count("CmdRequestChangedChunks ignored: the requester is not a connected player"), 1);
    EXPECT_EQ(host.log.Count("Sending 1 changed chunks to connection 1"), 1);
    EXPECT_EQ(host.log.Count("Sending 1 changed chunks to connection 2"), 1);

    // Asked again, it is sent what changed since it was answered (here a change no live call
    // carried), and nothing else.
    const glm::dvec3 quiet(40.5, 30.5, 5.5);
    ASSERT_TRUE(Env(host).PlaceVoxel(quiet, Env(host).content().Voxel("Sand"), voxel::PlaceOptions{.raiseEvents = false}));
    onC1.SendCommand(&WorldState::CmdRequestChangedChunks, SpineSession::LocalPlayer(c1)->replicated());
    ASSERT_TRUE(s.group.StepUntil([&] { return Hash(c1).chunks == 2; }, 30));
    EXPECT_EQ(host.log.Count("Sending 1 chunks changed since its last request to connection 1"), 1);
    EXPECT_EQ(Hash(c1).Line(), Hash(host).Line());
    EXPECT_EQ(Hash(c2).chunks, 1u) << "c2 did not ask";
    onC1.SendCommand(&WorldState::CmdRequestChangedChunks, SpineSession::LocalPlayer(c1)->replicated());
    s.group.Step(5);
    EXPECT_EQ(host.log.Count("Sending 1 chunks changed since its last request to connection 1"), 1) << "nothing changed since";
}

TEST_F(ChunkSync, TheLateJoinRequestWaitsForTheLocalPlayer) {
    TestRuntime& server = s.Dedicated();
    ASSERT_TRUE(Env(server).PlaceVoxel({3.5, 30.5, 5.5}, Env(server).content().Voxel("Stone")));
    // The server holds back the newcomer's character until the test lets it go.
    using Selection = game::CustomNetworkManager::CharacterSelectionMessage;
    net::NetworkConnection* waiting = nullptr;
    net::NetworkServer::For(*server.runtime)
        .RegisterHandler<Selection>([&](net::NetworkConnection& c, Selection&) { waiting = &c; }, true);
    TestRuntime& c1 = s.AddPeer("c1");
    game::CustomNetworkManager& m = SpineSession::Manager(c1);
    m.networkAddress = "127.0.0.1";
    m.networkPort = net::NetworkServer::For(*server.runtime).port();
    ASSERT_TRUE(m.StartClient());
    ASSERT_TRUE(s.group.StepUntil([&] { return waiting && voxel::VoxelWorld::Instance(*c1.runtime) && Env(c1).isInitialized(); }, 600));
    s.group.Step(10);
    EXPECT_EQ(SpineSession::LocalPlayer(c1), nullptr);
    EXPECT_FALSE(server.log.Contains("CmdRequestChangedChunks"));
    EXPECT_EQ(Hash(c1).chunks, 0u);

    Selection selection;
    SpineSession::Manager(server).OnCreateCharacter(*waiting, selection);
    ASSERT_TRUE(s.group.StepUntil([&] { return Hash(c1).chunks == 1; }, 120));
    EXPECT_EQ(Hash(c1).Line(), Hash(server).Line());
    EXPECT_EQ(server.log.Count("Sending 1 changed chunks to connection 1"), 1);
    EXPECT_FALSE(server.log.Contains("CmdRequestChangedChunks ignored"));
}

}  // namespace
}  // namespace qs::test
