// Meshing of hand-made chunks: what faces exist, where, with what occlusion, light and
// texture, which of them merge, and what far chunks leave out.
#include "client/terrain/chunk_mesher.h"
#include "client/terrain/voxel_light.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <functional>
#include <tuple>

namespace qs::client {
namespace {

using voxel::Chunk;
using voxel::ChunkCoord;
using voxel::MakeCell;
using voxel::RenderType;

constexpr voxel::VoxelTypeId STONE = 1, WATER = 2, PLANT = 3, CRATE = 4, LEAVES = 5, TORCH = 6, DIRT = 7;
constexpr int FULL = 16;  // sixteenths in a cell, the unit of vertex positions

BlockLookTable Looks() {
    BlockLookTable t;
    auto uniform = [](RenderType type, std::uint16_t layer, int opacity, bool rotates = false) {
        BlockLook l;
        l.type = type;
        l.layers.fill(layer);
        l.rotates = rotates;
        l.opacity = opacity;
        return l;
    };
    BlockLook stone = uniform(RenderType::Opaque, 1, 15);
    stone.resistancePoints = 20;
    t.Set(STONE, stone);
    t.Set(WATER, uniform(RenderType::Water, 2, 2));
    BlockLook plant = uniform(RenderType::CrossedQuad, 3, 0);
    plant.sways = true;
    t.Set(PLANT, plant);
    BlockLook crate = uniform(RenderType::Opaque, 0, 15, true);
    for (int f = 0; f < FACE_COUNT; ++f) crate.layers[f] = static_cast<std::uint16_t>(10 + f);
    t.Set(CRATE, crate);
    t.Set(LEAVES, uniform(RenderType::Cutout, 5, 3));
    BlockLook torch = uniform(RenderType::CrossedQuad, 6, 0);
    torch.light = 14;
    t.Set(TORCH, torch);
    t.Set(DIRT, uniform(RenderType::Opaque, 7, 15));
    return t;
}

const BlockLookTable& TheLooks() {
    static const BlockLookTable looks = Looks();
    return looks;
}

struct World {
    std::map<std::tuple<int, int, int>, Chunk> chunks;
    Chunk& At(ChunkCoord c) {
        auto [it, added] = chunks.try_emplace({c.x, c.y, c.z}, c);
        return it->second;
    }
    void Set(int x, int y, int z, voxel::Cell cell) {
        At(ChunkCoord::OfCell(x, y, z)).Set(voxel::VoxelIndex(x & 15, y & 15, z & 15), cell);
    }
    ChunkNeighbourhood Cells(ChunkCoord c = {}) {
        ChunkNeighbourhood n;
        n.Gather(At(c), [this](ChunkCoord k) -> const Chunk* {
            auto it = chunks.find({k.x, k.y, k.z});
            return it == chunks.end() ? nullptr : &it->second;
        }, 0, &TheLooks());
        return n;
    }
    // Each face on its own unless `options` say otherwise; lit when `lit`.
    ChunkMesh Mesh(ChunkCoord c = {}, MeshOptions options = {false, false}, bool lit = false) {
        const ChunkNeighbourhood n = Cells(c);
        VoxelLight light;
        if (lit) light.Compute(n, TheLooks());
        ChunkMesh mesh;
        ChunkMesher(TheLooks()).Build(n, mesh, lit ? &light : nullptr, options);
        return mesh;
    }
};

std::vector<VertexFields> Unpack(const std::vector<TerrainVertex>& list) {
    std::vector<VertexFields> out;
    for (const auto& v : list) out.push_back(UnpackVertex(v));
    return out;
}

int QuadsFacing(const std::vector<TerrainVertex>& v, int normal) {
    int n = 0;
    for (std::size_t i = 0; i < v.size(); i += 4) n += UnpackVertex(v[i]).normal == normal;
    return n;
}

// The quads of a list facing `normal` whose four corners all lie in the plane `axis` = `at` (sixteenths).
std::vector<std::array<VertexFields, 4>> QuadsIn(const std::vector<TerrainVertex>& list, int normal, int axis, int at) {
    std::vector<std::array<VertexFields, 4>> out;
    for (std::size_t i = 0; i + 3 < list.size(); i += 4) {
        std::array<VertexFields, 4> q{UnpackVertex(list[i]), UnpackVertex(list[i + 1]), UnpackVertex(list[i + 2]),
                                      UnpackVertex(list[i + 3])};
        const int p[3] = {q[0].x, q[0].y, q[0].z};
        if (q[0].normal == normal && p[axis] == at) out.push_back(q);
    }
    return out;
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
    for (const auto& q : QuadsIn(mesh.opaque, FACE_POS_Y, 1, 5 * FULL)) {
        if (std::min({q[0].x, q[1].x, q[2].x, q[3].x}) != 4 * FULL) continue;
        for (int k = 0; k < 4; ++k) (q[k].x == 5 * FULL ? (q[k].occlusion < 3 ? ++dark : 0) : (q[k].occlusion == 3 ? ++open : 0));
    }
    EXPECT_EQ(dark, 2);
    EXPECT_EQ(open, 2);
}

TEST(ChunkMesher, AQuadWithOneDarkCornerIsSplitThroughThatCorner) {
    World w;
    w.At({}).Set(voxel::VoxelIndex(4, 4, 4), MakeCell(STONE));  // the floor block
    w.At({}).Set(voxel::VoxelIndex(5, 5, 5), MakeCell(STONE));  // touches only one corner of its top
    const ChunkMesh mesh = w.Mesh();
    int checked = 0;
    for (const auto& q : QuadsIn(mesh.opaque, FACE_POS_Y, 1, 5 * FULL)) {
        if (std::min({q[0].x, q[1].x, q[2].x, q[3].x}) != 4 * FULL) continue;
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
        for (const VertexFields& v : Unpack(mesh.opaque)) layerOfFace[v.normal] = v.layer;
        // The walk +z, +x, -z, -x: a turn shows on each face the texture of the face before it.
        const Face ring[4] = {FACE_POS_Z, FACE_POS_X, FACE_NEG_Z, FACE_NEG_X};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(layerOfFace[ring[i]], 10 + ring[(i - turn + 4) % 4]) << "turn " << turn << " face " << ring[i];
        EXPECT_EQ(layerOfFace[FACE_POS_Y], 10 + FACE_POS_Y) << "turn " << turn;
    }
}

TEST(ChunkMesher, WaterSurfaceSitsBelowTheBrimUnlessWaterIsAbove) {
    World w;
    w.At({}).Set(voxel::VoxelIndex(2, 2, 2), MakeCell(WATER));
    w.At({}).Set(voxel::VoxelIndex(6, 2, 6), MakeCell(WATER));
    w.At({}).Set(voxel::VoxelIndex(6, 3, 6), MakeCell(WATER));
    int open = 0, covered = 0;
    for (const auto& v : Unpack(w.Mesh().water)) {
        if (v.x >= 2 * FULL && v.x <= 3 * FULL && v.z <= 3 * FULL) open = std::max(open, v.y);
        if (v.x >= 6 * FULL && v.x <= 7 * FULL && v.y < 4 * FULL) covered = std::max(covered, v.y);
    }
    EXPECT_EQ(open, 2 * FULL + 14);
    EXPECT_EQ(covered, 3 * FULL + 14);  // the lower cell reaches its top; the upper one's surface sits lower
}

TEST(ChunkMesher, PlacementTintReachesTheVertices) {
    World w;
    w.At({}).Set(voxel::VoxelIndex(1, 1, 1), MakeCell(STONE));
    w.At({}).SetTint(voxel::VoxelIndex(1, 1, 1), 0xFF804080u);  // orange, half alpha
    const ChunkMesh mesh = w.Mesh();
    ASSERT_FALSE(mesh.opaque.empty());
    // RGBA8 with red in the low byte, each colour within the 5-6-5 bits a vertex keeps; the
    // vertex keeps no alpha (a tint never made terrain see-through).
    const std::uint32_t tint = UnpackVertex(mesh.opaque[0]).tint;
    EXPECT_EQ(tint & 0xFF, 0xFFu);
    EXPECT_NEAR(static_cast<int>((tint >> 8) & 0xFF), 0x80, 4);
    EXPECT_NEAR(static_cast<int>((tint >> 16) & 0xFF), 0x40, 8);
}

TEST(ChunkMesher, DamageShowsAsCracksThatGrowInStagesOnTheDamagedBlockOnly) {
    const struct {
        int damage, stage;
    } cases[] = {{0, 0}, {1, 1}, {6, 1}, {7, 2}, {13, 2}, {14, 3}, {19, 3}};
    for (const auto& c : cases) {
        World w;
        w.At({}).Set(voxel::VoxelIndex(1, 1, 1), MakeCell(STONE));
        w.At({}).Set(voxel::VoxelIndex(5, 1, 1), MakeCell(STONE));
        w.At({}).SetDamage(voxel::VoxelIndex(1, 1, 1), static_cast<std::uint16_t>(c.damage));
        const ChunkMesh mesh = w.Mesh();
        ASSERT_EQ(mesh.opaque.size(), 2u * 6 * 4);
        for (const VertexFields& v : Unpack(mesh.opaque)) {
            const bool damagedBlock = v.x < 3 * FULL;
            EXPECT_EQ(v.crack, damagedBlock ? c.stage : 0) << "damage " << c.damage << " at x " << v.x;
        }
    }
}

TEST(ChunkMesher, VerticesKeepEveryFieldThroughPacking) {
    VertexFields f;
    f.x = 256;
    f.y = 14;
    f.z = 37;
    f.u = 16 * 16;
    f.v = 48;
    f.layer = 255;
    f.normal = 6;
    f.occlusion = 2;
    f.crack = 3;
    f.sways = f.water = f.waterSurface = f.solid = true;
    f.sky = 15;
    f.block = 9;
    f.depth = 15;
    f.corner = 3;
    f.tint = 0xFFFFFFFFu;
    const VertexFields g = UnpackVertex(PackVertex(f));
    EXPECT_EQ(std::tie(g.x, g.y, g.z, g.u, g.v, g.layer, g.normal, g.occlusion, g.crack, g.sky, g.block, g.depth, g.corner, g.tint),
              std::tie(f.x, f.y, f.z, f.u, f.v, f.layer, f.normal, f.occlusion, f.crack, f.sky, f.block, f.depth, f.corner, f.tint));
    EXPECT_TRUE(g.sways && g.water && g.waterSurface && g.solid);
    VertexFields none;
    none.sky = 0;
    const VertexFields h = UnpackVertex(PackVertex(none));
    EXPECT_FALSE(h.sways || h.water || h.waterSurface || h.solid);
    EXPECT_EQ(h.sky, 0);
}

TEST(ChunkMesher, NeighbouringFacesThatLookAlikeBecomeOneQuadWithTheTextureRepeated) {
    struct Case {
        const char* name;
        std::function<void(World&)> change;
        std::size_t topQuads;
    };
    const Case cases[] = {
        {"an even floor", [](World&) {}, 1},
        {"another texture in the middle", [](World& w) { w.Set(2, 4, 2, MakeCell(DIRT)); }, 5},
        {"a cracked block", [](World& w) { w.At({}).SetDamage(voxel::VoxelIndex(2, 4, 2), 5); }, 5},
        // The covered face goes, the three beside the wall darken at some corners: two rectangles are left.
        {"a wall darkening one corner", [](World& w) { w.Set(0, 5, 0, MakeCell(STONE)); }, 5},
    };
    for (const Case& c : cases) {
        World w;
        for (int z = 0; z < 4; ++z)
            for (int x = 0; x < 4; ++x) w.Set(x, 4, z, MakeCell(STONE));  // a 4 x 4 floor
        c.change(w);
        const ChunkMesh mesh = w.Mesh({}, MeshOptions{}, true);
        const auto tops = QuadsIn(mesh.opaque, FACE_POS_Y, 1, 5 * FULL);
        EXPECT_EQ(tops.size(), c.topQuads) << c.name;
        if (c.topQuads != 1) continue;
        // One tile per cell still: the texture runs four times across the merged face.
        int maxU = 0, maxV = 0;
        for (const auto& v : tops[0]) {
            maxU = std::max(maxU, v.u);
            maxV = std::max(maxV, v.v);
        }
        EXPECT_EQ(maxU, 4 * FULL) << c.name;
        EXPECT_EQ(maxV, 4 * FULL) << c.name;
    }
    World w;
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x) w.Set(x, 4, z, MakeCell(STONE));
    // Unlit, so the light creeping under it from the sides does not shade its underside.
    EXPECT_EQ(w.Mesh({}, MeshOptions{}).QuadCount(), 6u) << "a whole floor is six quads";
    EXPECT_EQ(w.Mesh({}, MeshOptions{false, false}).QuadCount(), 16u * 16 * 2 + 16 * 4) << "without merging";
}

TEST(ChunkMesher, FacesCarryTheSkyAndTorchLightOfTheCellsInFrontOfThem) {
    World w;
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x) w.Set(x, 0, z, MakeCell(STONE));  // a floor
    for (int z = 4; z < 12; ++z)
        for (int x = 4; x < 12; ++x) w.Set(x, 3, z, MakeCell(STONE));  // a low roof over its middle
    w.Set(13, 1, 13, MakeCell(TORCH));
    const ChunkMesh mesh = w.Mesh({}, MeshOptions{false, false}, true);
    auto floorAt = [&](int x, int z) {
        for (const auto& q : QuadsIn(mesh.opaque, FACE_POS_Y, 1, FULL))
            if (std::min({q[0].x, q[1].x, q[2].x, q[3].x}) == x * FULL && std::min({q[0].z, q[1].z, q[2].z, q[3].z}) == z * FULL)
                return q;
        ADD_FAILURE() << "no floor face at " << x << ", " << z;
        return std::array<VertexFields, 4>{};
    };
    EXPECT_EQ(floorAt(1, 1)[0].sky, 15) << "under the open sky";
    const int shaded = floorAt(8, 8)[0].sky;
    EXPECT_LT(shaded, 15) << "under the roof, lit from the sides";
    EXPECT_GT(shaded, 0);
    EXPECT_LT(floorAt(5, 5)[0].sky, 15);
    EXPECT_GT(floorAt(13, 12)[0].block, floorAt(8, 12)[0].block) << "nearer the torch, brighter";
    EXPECT_EQ(floorAt(1, 1)[0].block, 0) << "beyond the torch's reach";
    // The torch itself is lit by its own light.
    const auto plant = Unpack(mesh.opaque);
    EXPECT_TRUE(std::any_of(plant.begin(), plant.end(), [](const VertexFields& v) { return v.normal == 6 && v.block == 14; }));
}

TEST(ChunkMesher, WaterIsShallowAtTheShoreAndDeepFarOut) {
    World w;
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x) {
            const int floor = x < 4 ? 8 : 2;  // a shore at x < 4, then a deeper basin
            for (int y = 0; y < floor; ++y) w.Set(x, y, z, MakeCell(STONE));
            for (int y = floor; y < 8; ++y) w.Set(x, y, z, MakeCell(WATER));
        }
    const ChunkMesh mesh = w.Mesh({}, MeshOptions{false, false}, true);
    int atShore = 99, farOut = 0, surfaces = 0;
    for (const auto& v : Unpack(mesh.water)) {
        if (!v.waterSurface) continue;
        ++surfaces;
        EXPECT_TRUE(v.water);
        if (v.x == 4 * FULL) atShore = std::min(atShore, v.depth);
        if (v.x >= 10 * FULL) farOut = std::max(farOut, v.depth);
    }
    EXPECT_GT(surfaces, 0);
    EXPECT_LE(atShore, 3) << "the corners on the shore";
    EXPECT_EQ(farOut, 6) << "six cells of water down to the basin's floor";
}

TEST(ChunkMesher, FarChunksLeaveOutPlantsAndDrawLeavesSolid) {
    World w;
    w.Set(2, 2, 2, MakeCell(PLANT));
    w.Set(6, 2, 2, MakeCell(TORCH));
    for (int x = 8; x < 10; ++x) w.Set(x, 2, 2, MakeCell(LEAVES));
    w.Set(10, 2, 2, MakeCell(STONE));
    const ChunkMesh near = w.Mesh({}, MeshOptions{false, false});
    const ChunkMesh far = w.Mesh({}, MeshOptions{false, true});
    EXPECT_EQ(QuadsFacing(near.opaque, 6), 8) << "two crossed quads each side, for the plant and the torch";
    EXPECT_EQ(QuadsFacing(far.opaque, 6), 4) << "only the torch, which gives light";
    // The stone's face against the leaves is hidden once the leaves are solid.
    EXPECT_EQ(QuadsFacing(near.opaque, FACE_NEG_X), 2);
    EXPECT_EQ(QuadsFacing(far.opaque, FACE_NEG_X), 1);
    const auto leaves = Unpack(far.opaque);
    EXPECT_TRUE(std::all_of(leaves.begin(), leaves.end(), [](const VertexFields& v) { return v.layer != 5 || v.solid; }));
    const auto swaying = Unpack(near.opaque);
    EXPECT_TRUE(std::any_of(swaying.begin(), swaying.end(), [](const VertexFields& v) { return v.layer == 3 && v.sways; }))
        << "the plant's top moves in the wind";
}

}  // namespace
}  // namespace qs::client
