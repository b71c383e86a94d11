// The terrain generator: a pinned hash of the shipped island on one and on eight threads, the
// island's radius and slope moving the coast, and the biomes, trees and plants it grows.
#include "engine/log.h"
#include "support/voxel_world_fixture.h"
#include "voxel/content_catalogue.h"
#include "voxel/region_hash.h"
#include "voxel/terrain_generator.h"

#include <gtest/gtest.h>

#include <map>

namespace qs::voxel {
namespace {

// Pinned output of the shipped "Island" world with its own seed over chunks (-3..3, 0..7, -3..3).
// A change here means every existing world and save would change under its players.
constexpr std::uint64_t ISLAND_GOLDEN = 0x4AE7C5B54679FFF1ull;

std::unique_ptr<ContentCatalogue> Content() {
    static Log log("terrain", false);
    return ContentCatalogue::LoadFolder(QS_SOURCE_DIR "/assets/voxel", log);
}

std::uint64_t DirectHash(const TerrainGenerator& gen) {
    std::map<std::tuple<int, int, int>, Chunk> chunks;
    return RegionHash::Of({-3, 0, -3}, {3, 7, 3}, [&](ChunkCoord c) {
        Chunk& chunk = chunks[{c.x, c.y, c.z}];
        chunk = Chunk(c);
        gen.Generate(chunk);
        return &chunk;
    });
}

TEST(TerrainGeneration, GoldenHashIsTheSameOnOneAndEightWorkerThreads) {
    auto content = Content();
    TerrainGenerator gen(*content->World("Island"), *content);
    const std::uint64_t direct = DirectHash(gen);
    EXPECT_EQ(direct, ISLAND_GOLDEN);
    for (int threads : {1, 8}) {
        test::VoxelWorldRig rig([&](VoxelWorld& w) {
            w.settings.workerThreads = threads;
            w.settings.initialChunkDistance = 4;  // covers the hashed box
            w.settings.unloadFarChunks = false;
        });
        ASSERT_TRUE(rig.StepUntilInitialized(4000)) << threads;
        std::uint64_t streamed =
            RegionHash::Of({-3, 0, -3}, {3, 7, 3}, [&](ChunkCoord c) -> const Chunk* { return rig.world->GetChunk(c); });
        EXPECT_EQ(streamed, direct) << threads << " threads";
    }
}

TEST(TerrainGeneration, IslandRadiusAndSlopeMoveTheCoast) {
    auto content = Content();
    auto landColumns = [&](double radius, double slope) {
        WorldDefinition w = *content->World("Island");
        EXPECT_TRUE(w.SetIslandParameters(radius, slope));
        TerrainGenerator gen(w, *content);
        int land = 0;
        for (int z = -320; z < 320; z += 8)
            for (int x = -320; x < 320; x += 8)
                if (gen.Sample(x, z).height > w.waterLevel) ++land;
        return land;
    };
    // The game's three island sizes, smallest to largest.
    int small = landColumns(0, 0.15), medium = landColumns(50, 0.1), large = landColumns(100, 0.075);
    EXPECT_GT(small, 20);
    EXPECT_LT(small, medium);
    EXPECT_LT(medium, large);
    // The far sea stays sea at every size.
    WorldDefinition w = *content->World("Island");
    TerrainGenerator gen(w, *content);
    EXPECT_LT(gen.Sample(2000, 0).height, w.waterLevel);
}

TEST(TerrainGeneration, TheWorldsIslandSizeAppliesToChunksGeneratedAfterwards) {
    test::VoxelWorldRig rig;
    ASSERT_TRUE(rig.StepUntilInitialized());
    const ChunkCoord coast{9, 1, 0};  // land on the default island, sea on the smallest
    Chunk before(coast);
    rig.world->generator().Generate(before);
    ASSERT_TRUE(rig.world->SetIslandParameters(0, 0.15));
    EXPECT_EQ(rig.world->world().terrain[4].params, (std::vector<double>{0, 0.15}));
    Chunk* after = rig.world->GetChunkAt(Chunk(coast).position(), true);
    ASSERT_TRUE(rig.StepUntil([&] { return after->generated; }));
    EXPECT_FALSE(after->SameContent(before));
    EXPECT_LT(rig.world->GetTerrainHeight(after->position()), rig.world->waterLevel());
}

TEST(TerrainGeneration, OnlyTheFirstIslandStepTakesTheParameters) {
    WorldDefinition w;
    w.terrain = {{TerrainOperation::Constant, {30}}, {TerrainOperation::Island, {1, 2}}, {TerrainOperation::Island, {3, 4}}};
    ASSERT_TRUE(w.SetIslandParameters(50, 0.1));
    EXPECT_EQ(w.terrain[1].params, (std::vector<double>{50, 0.1}));
    EXPECT_EQ(w.terrain[2].params, (std::vector<double>{3, 4}));
    WorldDefinition none;
    none.terrain = {{TerrainOperation::Constant, {30}}};
    EXPECT_FALSE(none.SetIslandParameters(50, 0.1));
}

TEST(TerrainGeneration, IslandHasEveryShippedBiomeAndGrowsTreesAndPlants) {
    auto content = Content();
    const WorldDefinition& w = *content->World("Island");
    TerrainGenerator gen(w, *content);
    std::map<std::string, int> seen;
    for (int z = -256; z < 256; z += 4)
        for (int x = -256; x < 256; x += 4)
            if (const BiomeDefinition* b = gen.Biome(gen.Sample(x, z).biome)) ++seen[b->name];
    for (const char* name : {"Sea", "Beach", "Jungle", "Grassland", "Swamp", "Mountain"}) EXPECT_GT(seen[name], 0) << name;

    std::map<VoxelTypeId, int> counts;
    // A strip from the western sea through the centre to the eastern sea.
    for (int cz = -1; cz <= 0; ++cz)
        for (int cx = -14; cx < 14; ++cx)
            for (int cy = 1; cy < 5; ++cy) {
                Chunk c({cx, cy, cz});
                gen.Generate(c);
                for (int i = 0; i < CHUNK_VOLUME; ++i) ++counts[c.TypeAt(i)];
            }
    for (const char* name : {"Wood", "JungleLeaves", "Fern", "TallGrass", "Sand", "Water", "Stone"})
        EXPECT_GT(counts[content->Voxel(name)->id], 0) << name;
}

}  // namespace
}  // namespace qs::voxel
