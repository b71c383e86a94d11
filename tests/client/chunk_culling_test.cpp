// Occlusion culling by chunk: which faces of a chunk see each other through it, and which chunks
// the walk from the eye reaches — through open chunks, not through rock, never back toward the
// eye, and only within the view distance and the frustum.
#include "client/terrain/block_looks.h"
#include "client/terrain/chunk_culler.h"
#include "client/terrain/chunk_neighbourhood.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace qs::client {
namespace {

using voxel::ChunkCoord;
constexpr voxel::VoxelTypeId ROCK = 1, GLASS = 2;

const BlockLookTable& Looks() {
    static const BlockLookTable table = [] {
        BlockLookTable t;
        BlockLook rock;
        rock.type = voxel::RenderType::Opaque;
        rock.opacity = 15;
        t.Set(ROCK, rock);
        BlockLook glass;
        glass.type = voxel::RenderType::Transparent;
        t.Set(GLASS, glass);
        return t;
    }();
    return table;
}

ChunkOpenings OpeningsOf(const std::function<voxel::VoxelTypeId(int x, int y, int z)>& cell) {
    voxel::Chunk c;
    for (int y = 0; y < 16; ++y)
        for (int z = 0; z < 16; ++z)
            for (int x = 0; x < 16; ++x) c.Set(voxel::VoxelIndex(x, y, z), voxel::MakeCell(cell(x, y, z)));
    ChunkNeighbourhood n;
    n.Gather(c, [](ChunkCoord) -> const voxel::Chunk* { return nullptr; });
    return ChunkOpenings::Of(n, Looks());
}

TEST(ChunkOpenings, FacesSeeEachOtherOnlyThroughCellsThatDoNotHideWhatIsBehind) {
    EXPECT_EQ(OpeningsOf([](int, int, int) { return ROCK; }), ChunkOpenings::Closed());
    EXPECT_EQ(OpeningsOf([](int, int, int) { return voxel::EMPTY_VOXEL; }), ChunkOpenings::Open());
    EXPECT_EQ(OpeningsOf([](int, int, int) { return GLASS; }), ChunkOpenings::Open()) << "glass hides nothing";
    // A wall of rock across the middle at x = 8: each half's faces see only one another.
    const ChunkOpenings wall = OpeningsOf([](int x, int, int) { return x == 8 ? ROCK : voxel::EMPTY_VOXEL; });
    EXPECT_FALSE(wall.Connects(FACE_POS_X, FACE_NEG_X));
    EXPECT_TRUE(wall.Connects(FACE_NEG_X, FACE_POS_Y));
    EXPECT_TRUE(wall.Connects(FACE_POS_X, FACE_NEG_Z));
    EXPECT_TRUE(wall.Connects(FACE_POS_Y, FACE_NEG_Y)) << "both halves reach the top and the bottom";
    // Rock with one tunnel along z: only its two ends see each other.
    const ChunkOpenings tunnel =
        OpeningsOf([](int x, int y, int) { return x == 5 && y == 5 ? voxel::EMPTY_VOXEL : ROCK; });
    for (int a = 0; a < FACE_COUNT; ++a)
        for (int b = 0; b < FACE_COUNT; ++b)
            EXPECT_EQ(tunnel.Connects(a, b), (a == FACE_POS_Z && b == FACE_NEG_Z) || (a == FACE_NEG_Z && b == FACE_POS_Z))
                << a << " " << b;
}

struct Walk {
    std::map<std::tuple<int, int, int>, ChunkOpenings> openings;
    ChunkCuller culler;
    std::vector<ChunkCoord> reached;
    std::function<bool(ChunkCoord)> inFrustum = [](ChunkCoord) { return true; };
    const std::vector<ChunkCoord>& From(const glm::vec3& eye, int distance = 4) {
        culler.Walk(eye, {distance, 0, 3},
                    [&](ChunkCoord c) -> const ChunkOpenings* {
                        auto it = openings.find({c.x, c.y, c.z});
                        return it == openings.end() ? nullptr : &it->second;
                    },
                    inFrustum, reached);
        return reached;
    }
    bool Reached(ChunkCoord c) const { return std::find(reached.begin(), reached.end(), c) != reached.end(); }
};

TEST(ChunkCuller, TheEyeSeesThroughOpenChunksButNotPastRock) {
    Walk w;
    // The eye in chunk (0, 1, 0); a solid ring of rock chunks around it on its row, and solid
    // rock above and below: a closed room.
    for (int z = -1; z <= 1; ++z)
        for (int x = -1; x <= 1; ++x) {
            w.openings[{x, 0, z}] = ChunkOpenings::Closed();
            w.openings[{x, 2, z}] = ChunkOpenings::Closed();
            if (x || z) w.openings[{x, 1, z}] = ChunkOpenings::Closed();
        }
    w.From({8, 24, 8});
    EXPECT_TRUE(w.Reached({0, 1, 0}));
    EXPECT_TRUE(w.Reached({1, 1, 0})) << "the walls themselves are seen";
    EXPECT_FALSE(w.Reached({2, 1, 0})) << "nothing behind them";
    EXPECT_FALSE(w.Reached({0, 3, 0}));
    // A tunnel through the east wall opens the view beyond it.
    ChunkOpenings tunnel;
    tunnel.Join(FACE_NEG_X, FACE_POS_X);
    w.openings[{1, 1, 0}] = tunnel;
    w.From({8, 24, 8});
    EXPECT_TRUE(w.Reached({2, 1, 0}));
    EXPECT_TRUE(w.Reached({3, 1, 0}));
    EXPECT_FALSE(w.Reached({-2, 1, 0})) << "still nothing behind the west wall";
}

TEST(ChunkCuller, OpenAirIsWalkedWithinTheViewDistanceAndTheFrustumEachChunkOnce) {
    Walk w;
    const auto& all = w.From({8, 24, 8}, 3);
    for (const ChunkCoord& c : all) {
        EXPECT_LE(c.x * c.x + c.z * c.z, 9) << c.x << "," << c.z;
        EXPECT_EQ(std::count(all.begin(), all.end(), c), 1);
    }
    EXPECT_TRUE(w.Reached({3, 0, 0}) && w.Reached({-2, 3, 2}));
    // Only what lies ahead (+z) of the eye.
    w.inFrustum = [](ChunkCoord c) { return c.z >= 0; };
    w.From({8, 24, 8}, 3);
    EXPECT_TRUE(w.Reached({0, 1, 3}));
    EXPECT_FALSE(w.Reached({0, 1, -1}));
    // An eye above the world's top sees whatever the frustum holds.
    w.inFrustum = [](ChunkCoord) { return true; };
    w.From({8, 200, 8}, 2);
    EXPECT_TRUE(w.Reached({0, 0, 0}) && w.Reached({2, 3, 0}));
}

}  // namespace
}  // namespace qs::client
