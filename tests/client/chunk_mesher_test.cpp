// Meshing of hand-made chunks: what faces exist, where, with what occlusion and texture.
#include "client/terrain/chunk_mesher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace qs::client {
namespace {

using voxel::Chunk;
using voxel::ChunkCoord;
using voxel::MakeCell;
using voxel::RenderType;

constexpr voxel::VoxelTypeId STONE = 1, WATER = 2, PLANT = 3, CRATE = 4, LEAVES = 5;

// Gives each test type its look. The crate has a different layer on every face, 10 plus the face
// number, so a vertex's layer tells which side's texture it carries.
BlockLookTable Looks() {
    BlockLookTable t;
    auto uniform = [](RenderType type, std::uint16_t layer, bool rotates = false) {
        BlockLook l;
        l.type = type;
        l.layers.fill(layer);
        l.rotates = rotates;
        return l;
    };
    BlockLook stone = uniform(RenderType::Opaque, 1);
    // The damage test's stage limits are worked out from these 20 points.
    stone.resistancePoints = 20;
    t.Set(STONE, stone);
    t.Set(WATER, uniform(RenderType::Water, 2));
    t.Set(PLANT, uniform(RenderType::CrossedQuad, 3));
    BlockLook crate = uniform(RenderType::Opaque, 0, true);
    for (int f = 0; f < FACE_COUNT; ++f) crate.layers[f] = static_cast<std::uint16_t>(10 + f);
    t.Set(CRATE, crate);
    t.Set(LEAVES, uniform(RenderType::Cutout, 5));
    return t;
}

// A sparse set of chunks keyed by coordinate. Map nodes do not move, so a reference from At stays
// valid while further chunks are added.
struct World {
    std::map<std::tuple<int, int, int>, Chunk> chunks;
    Chunk& At(ChunkCoord c) {
        auto [it, added] = chunks.try_emplace({c.x, c.y, c.z}, c);
        return it->second;
    }
    // Creates the centre chunk if it is missing, but looks neighbours up with find: going through
    // At would create empty chunks where a test means "not loaded".
    ChunkMesh Mesh(ChunkCoord c = {}) {
        ChunkNeighbourhood n;
        n.Gather(At(c), [this](ChunkCoord k) -> const Chunk* {
            auto it = chunks.find({k.x, k.y, k.z});
            return it == chunks.end() ? nullptr : &it->second;
        });
        static const BlockLookTable looks = Looks();
        ChunkMesh mesh;
        ChunkMesher(looks).Build(n, mesh);
        return mesh;
    }
};

// Vertices come in fours, one group per quad, so the first vertex of each group speaks for its
// quad.
int QuadsFacing(const std::vector<TerrainVertex>& v, int normal) {
    int n = 0;
    for (std::size_t i = 0; i < v.size(); i += 4) n += v[i].normal == normal;
    return n;
}

TEST(ChunkMesher, CountsOnlyTheFacesThatCanBeSeen) {
    struct Case {
        const char* name;
        std::vector<std::pair<glm::ivec3, voxel::Cell>> cells;
        std::size_t opaqueQuads, waterQuads;
    };
    // The counts start from six faces a block. Two touching stones lose one each, 12 - 2 = 10.
    // Water on a stone loses only its bottom face, giving 6 and 5. A half-height stone leaves a
    // gap under the block above, so both keep all six.
    const std::vector<Case> cases = {
        {"one stone", {{{5, 5, 5}, MakeCell(STONE)}}, 6, 0},
        {"two stones share a hidden face", {{{5, 5, 5}, MakeCell(STONE)}, {{6, 5, 5}, MakeCell(STONE)}}, 10, 0},
        {"a plant is two crossed quads seen from both sides", {{{5, 5, 5}, MakeCell(PLANT)}}, 4, 0},
        {"a plant hides nothing", {{{5, 5, 5}, MakeCell(STONE)}, {{6, 5, 5}, MakeCell(PLANT)}}, 10, 0},
        {"water goes to its own list", {{{5, 5, 5}, MakeCell(WATER)}}, 0, 6},
        {"water beside water shows no inner face", {{{5, 5, 5}, MakeCell(WATER)}, {{5, 5, 6}, MakeCell(WATER)}}, 0, 10},
        {"stone under water keeps the face the water does not hide",
         {{{5, 5, 5}, MakeCell(STONE)}, {{5, 6, 5}, MakeCell(WATER)}}, 6, 5},
        {"leaves beside leaves show no inner face", {{{5, 5, 5}, MakeCell(LEAVES)}, {{6, 5, 5}, MakeCell(LEAVES)}}, 10, 0},
        {"a half-height stone does not hide the face above it",
         {{{5, 5, 5}, MakeCell(STONE, 0, 0.5f)}, {{5, 6, 5}, MakeCell(STONE)}}, 12, 0},
    };
    for (const auto& c : cases) {
        // A new world for each case, so cells of the previous one cannot add faces.
        World w;
        for (const auto& [p, cell] : c.cells) w.At({}).Set(voxel::VoxelIndex(p.x, p.y, p.z), cell);
        const ChunkMesh mesh = w.Mesh();
        EXPECT_EQ(mesh.opaque.size() / 4, c.opaqueQuads) << c.name;
        EXPECT_EQ(mesh.water.size() / 4, c.waterQuads) << c.name;
    }
}

TEST(ChunkMesher, FacesOnAChunkBorderFollowTheNeighbourChunk) {
    World w;
    // Cells run from 0 to 15 along an axis, so x = 15 is the last one before the +x neighbour.
    w.At({}).Set(voxel::VoxelIndex(15, 3, 3), MakeCell(STONE));
    // No neighbour loaded: the +x face is drawn.
    EXPECT_EQ(QuadsFacing(w.Mesh().opaque, FACE_POS_X), 1);
    // A stone in the next chunk, at its x = 0, hides it.
    w.At({1, 0, 0}).Set(voxel::VoxelIndex(0, 3, 3), MakeCell(STONE));
    EXPECT_EQ(QuadsFacing(w.Mesh().opaque, FACE_POS_X), 0);
    // Only the shared face goes: 6 - 1 = 5. The neighbour's own faces belong to its own mesh.
    EXPECT_EQ(w.Mesh().opaque.size() / 4, 5u);
}

TEST(ChunkMesher, CornersBesideAWallAreDarkened) {
    World w;
    Chunk& c = w.At({});
    c.Set(voxel::VoxelIndex(4, 4, 4), MakeCell(STONE));  // the floor block
    c.Set(voxel::VoxelIndex(5, 5, 4), MakeCell(STONE));  // a wall on top of its +x neighbour
    const ChunkMesh mesh = w.Mesh();
    // The floor block's top face: the two corners at x = 5 touch the wall, the others are open.
    int dark = 0, open = 0;
    // Finds the floor block's top by its direction, its height y = 5 and its smallest x of 4; the
    // wall's top lies at y = 6 and is passed over.
    for (std::size_t i = 0; i < mesh.opaque.size(); i += 4) {
        const TerrainVertex* q = &mesh.opaque[i];
        if (q[0].normal != FACE_POS_Y || q[0].y != 5.0f || q[0].x > 5.0f || std::min({q[0].x, q[1].x, q[2].x, q[3].x}) != 4.0f)
            continue;
        // Occlusion 3 is fully open and less is darker. A corner with the wrong shade adds to
        // neither count, so a sum then falls short of 2.
        for (int k = 0; k < 4; ++k) (q[k].x == 5.0f ? (q[k].occlusion < 3 ? ++dark : 0) : (q[k].occlusion == 3 ? ++open : 0));
    }
    EXPECT_EQ(dark, 2);
    EXPECT_EQ(open, 2);
}

TEST(ChunkMesher, AQuadWithOneDarkCornerIsSplitThroughThatCorner) {
    World w;
    w.At({}).Set(voxel::VoxelIndex(4, 4, 4), MakeCell(STONE));  // the floor block
    // The floor's top spans x 4 to 5 and z 4 to 5 at y = 5; this block begins at (5, 5, 5), so the
    // two meet at that single point.
    w.At({}).Set(voxel::VoxelIndex(5, 5, 5), MakeCell(STONE));  // touches only one corner of its top
    const ChunkMesh mesh = w.Mesh();
    // Counts the quads examined. Without it the test would pass when the loop finds no matching
    // quad at all.
    int checked = 0;
    for (std::size_t i = 0; i < mesh.opaque.size(); i += 4) {
        const TerrainVertex* q = &mesh.opaque[i];
        if (q[0].normal != FACE_POS_Y || q[0].y != 5.0f || std::min({q[0].x, q[1].x, q[2].x, q[3].x}) != 4.0f) continue;
        int dark = -1;
        for (int k = 0; k < 4; ++k)
            if (q[k].occlusion < 3) dark = k;
        ASSERT_GE(dark, 0);
        // Quads are drawn as (0, 1, 2) and (2, 3, 0): the shared diagonal joins vertices 0 and 2,
        // so the dark corner shades both triangles instead of darkening one hard-edged half.
        EXPECT_TRUE(dark == 0 || dark == 2) << "dark corner at " << dark;
        ++checked;
    }
    EXPECT_EQ(checked, 1);
}

TEST(ChunkMesher, QuarterTurnsMoveSideTexturesRoundTheBlock) {
    for (int turn = 0; turn < 4; ++turn) {
        World w;
        w.At({}).Set(voxel::VoxelIndex(8, 8, 8), MakeCell(CRATE, turn));
        const ChunkMesh mesh = w.Mesh();
        std::map<int, int> layerOfFace;
        // A lone block has one quad for each direction, so no entry overwrites another.
        for (std::size_t i = 0; i < mesh.opaque.size(); i += 4) layerOfFace[mesh.opaque[i].normal] = mesh.opaque[i].layer;
        // The walk +z, +x, -z, -x: a turn shows on each face the texture of the face before it.
        const Face ring[4] = {FACE_POS_Z, FACE_POS_X, FACE_NEG_Z, FACE_NEG_X};
        // With turn 1, the +x face (i = 1) takes ring[0], the +z texture. Adding 4 keeps the index
        // from going negative: i = 0 with turn 3 gives 1.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(layerOfFace[ring[i]], 10 + ring[(i - turn + 4) % 4]) << "turn " << turn << " face " << ring[i];
        // The turn is about the vertical axis, so the top keeps its own layer.
        EXPECT_EQ(layerOfFace[FACE_POS_Y], 10 + FACE_POS_Y) << "turn " << turn;
    }
}

TEST(ChunkMesher, WaterSurfaceSitsBelowTheBrimUnlessWaterIsAbove) {
    World w;
    w.At({}).Set(voxel::VoxelIndex(2, 2, 2), MakeCell(WATER));
    w.At({}).Set(voxel::VoxelIndex(6, 2, 6), MakeCell(WATER));
    w.At({}).Set(voxel::VoxelIndex(6, 3, 6), MakeCell(WATER));
    // Each holds the highest vertex found in its column. The lone cell's surface is at 2 + 0.875;
    // in the stacked pair the upper cell's is at 3 + 0.875.
    float open = 0, covered = 0;
    for (const auto& v : w.Mesh().water) {
        if (v.x >= 2 && v.x <= 3 && v.z <= 3) open = std::max(open, v.y);
        if (v.x >= 6 && v.x <= 7 && v.y < 4) covered = std::max(covered, v.y);
    }
    EXPECT_FLOAT_EQ(open, 2.875f);
    EXPECT_FLOAT_EQ(covered, 3.875f);  // the lower cell reaches its top; the upper one's surface sits lower
}

TEST(ChunkMesher, PlacementTintReachesTheVertices) {
    World w;
    w.At({}).Set(voxel::VoxelIndex(1, 1, 1), MakeCell(STONE));
    // The chunk's tint has red in the highest byte and alpha in the lowest, the reverse of the
    // vertex's byte order checked below.
    w.At({}).SetTint(voxel::VoxelIndex(1, 1, 1), 0xFF000080u);  // red, half alpha
    const ChunkMesh mesh = w.Mesh();
    ASSERT_FALSE(mesh.opaque.empty());
    EXPECT_EQ(mesh.opaque[0].tint, 0x800000FFu);  // RGBA8 with red in the low byte
}

TEST(ChunkMesher, DamageShowsAsCracksThatGrowInStagesOnTheDamagedBlockOnly) {
    // The stages follow thirds of the stone's 20 points, about 6.7 each: 6 is still in the first,
    // 7 starts the second, 14 the third. Undamaged stone has stage 0, and a single point already
    // shows.
    const struct {
        int damage, stage;
    } cases[] = {{0, 0}, {1, 1}, {6, 1}, {7, 2}, {13, 2}, {14, 3}, {19, 3}};
    for (const auto& c : cases) {
        World w;
        w.At({}).Set(voxel::VoxelIndex(1, 1, 1), MakeCell(STONE));
        w.At({}).Set(voxel::VoxelIndex(5, 1, 1), MakeCell(STONE));
        w.At({}).SetDamage(voxel::VoxelIndex(1, 1, 1), static_cast<std::uint16_t>(c.damage));
        const ChunkMesh mesh = w.Mesh();
        // The stones do not touch, so both keep six faces of four vertices.
        ASSERT_EQ(mesh.opaque.size(), 2u * 6 * 4);
        for (const TerrainVertex& v : mesh.opaque) {
            // The damaged stone spans x 1 to 2 and the whole one 5 to 6, so any limit between them
            // tells the two apart.
            const bool damagedBlock = v.x < 3;
            EXPECT_EQ(v.crack, damagedBlock ? c.stage : 0) << "damage " << c.damage << " at x " << v.x;
        }
    }
}

}  // namespace
}  // namespace qs::client
