// Light levels of hand-made chunks: sunlight falling straight down and spreading sideways,
// shaded by what stands above the neighbourhood, stopped by rock and dimmed by leaves and water;
// a torch's light fading one level a step; and the quick light of an edit's re-mesh.
#include "client/terrain/block_looks.h"
#include "client/terrain/voxel_light.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace qs::client {
namespace {

using voxel::Chunk;
using voxel::ChunkCoord;
using voxel::MakeCell;

constexpr voxel::VoxelTypeId ROCK = 1, LEAVES = 2, WATER = 3, TORCH = 4;

const BlockLookTable& Looks() {
    static const BlockLookTable table = [] {
        BlockLookTable t;
        auto look = [](voxel::RenderType type, int opacity, int light = 0) {
            BlockLook l;
            l.type = type;
            l.opacity = opacity;
            l.light = light;
            return l;
        };
        t.Set(ROCK, look(voxel::RenderType::Opaque, 15));
        t.Set(LEAVES, look(voxel::RenderType::Cutout, 3));
        t.Set(WATER, look(voxel::RenderType::Water, 2));
        t.Set(TORCH, look(voxel::RenderType::CrossedQuad, 0, 14));
        return t;
    }();
    return table;
}

struct World {
    std::map<std::tuple<int, int, int>, Chunk> chunks;
    int top = 1;  // the highest chunk row
    Chunk& At(ChunkCoord c) { return chunks.try_emplace({c.x, c.y, c.z}, c).first->second; }
    void Set(int x, int y, int z, voxel::Cell c) { At(ChunkCoord::OfCell(x, y, z)).Set(voxel::VoxelIndex(x & 15, y & 15, z & 15), c); }
    void Fill(glm::ivec3 lo, glm::ivec3 hi, voxel::Cell c) {
        for (int y = lo.y; y <= hi.y; ++y)
            for (int z = lo.z; z <= hi.z; ++z)
                for (int x = lo.x; x <= hi.x; ++x) Set(x, y, z, c);
    }
    VoxelLight Lit(ChunkCoord c = {}) {
        ChunkNeighbourhood n;
        n.Gather(At(c), [this](ChunkCoord k) -> const Chunk* {
            auto it = chunks.find({k.x, k.y, k.z});
            return it == chunks.end() ? nullptr : &it->second;
        }, top, &Looks());
        VoxelLight light;
        light.Compute(n, Looks());
        return light;
    }
};

TEST(VoxelLight, SunlightFallsStraightDownAndCreepsUnderARoof) {
    World w;
    w.Fill({-20, 0, -20}, {35, 0, 35}, MakeCell(ROCK));  // the ground
    w.Fill({0, 4, 0}, {15, 4, 15}, MakeCell(ROCK));      // a roof over the whole chunk
    const VoxelLight light = w.Lit();
    EXPECT_EQ(light.Sky(8, 10, 8), 15) << "above the roof";
    EXPECT_EQ(light.Sky(8, 0, 8), 0) << "inside the rock";
    EXPECT_EQ(light.Sky(-1, 2, 8), 15) << "beside the roof, open to the sky";
    // Under the roof the light comes in from the open sides, one level less a step.
    EXPECT_EQ(light.Sky(0, 2, 8), 14);
    EXPECT_EQ(light.Sky(3, 2, 8), 11);
    EXPECT_EQ(light.Sky(8, 2, 8), 15 - 8) << "eight steps from the nearest open side, at x = 16";
}

TEST(VoxelLight, WhatStandsAboveTheNeighbourhoodShadesIt) {
    World w;
    w.top = 3;
    w.Fill({0, 40, 0}, {15, 40, 15}, MakeCell(ROCK));  // a slab two chunk rows up
    const VoxelLight light = w.Lit();
    EXPECT_EQ(light.Sky(8, 8, 8), 15 - 8) << "under the slab, lit from around it";
    EXPECT_LT(light.Sky(8, 8, 8), light.Sky(-8, 8, 8));
    // What an edit above asks of the chunks under it: the same sunlight, without their cells.
    auto find = [&](ChunkCoord k) -> const Chunk* {
        auto it = w.chunks.find({k.x, k.y, k.z});
        return it == w.chunks.end() ? nullptr : &it->second;
    };
    ChunkNeighbourhood whole, sky;
    whole.Gather(w.At({}), find, w.top, &Looks());
    sky.GatherSky(w.At({}), find, w.top, Looks());
    EXPECT_EQ(sky.SunHash(), whole.SunHash());
    ChunkNeighbourhood open;
    open.Gather(w.At({}), find);
    EXPECT_NE(open.SunHash(), whole.SunHash());
    w.top = 1;  // the slab's row is above the world: it casts nothing
    EXPECT_EQ(w.Lit().Sky(8, 8, 8), 15);
}

TEST(VoxelLight, LeavesAndWaterDimTheSunOnItsWayDown) {
    World w;
    w.Fill({-20, 10, -20}, {35, 10, 35}, MakeCell(LEAVES));  // a canopy everywhere
    EXPECT_EQ(w.Lit().Sky(8, 9, 8), 12);
    World sea;
    sea.Fill({-20, 0, -20}, {35, 15, 35}, MakeCell(WATER));
    const VoxelLight light = sea.Lit();
    EXPECT_EQ(light.Sky(8, 15, 8), 13);
    EXPECT_EQ(light.Sky(8, 12, 8), 7);
    EXPECT_EQ(light.Sky(8, 5, 8), 0) << "dark at the bottom";
}

TEST(VoxelLight, ATorchLightsACaveOneLevelLessAStepAndRockStopsIt) {
    World w;
    w.top = 0;
    w.Fill({-16, -16, -16}, {31, 31, 31}, MakeCell(ROCK));
    w.Fill({2, 2, 2}, {12, 5, 12}, 0);  // a cave
    w.Set(4, 2, 4, MakeCell(TORCH));
    const VoxelLight light = w.Lit();
    EXPECT_EQ(light.Sky(8, 3, 8), 0) << "no sky reaches the cave";
    EXPECT_EQ(light.Block(4, 2, 4), 14);
    EXPECT_EQ(light.Block(5, 2, 4), 13);
    EXPECT_EQ(light.Block(7, 3, 5), 14 - 5);
    EXPECT_EQ(light.Block(12, 2, 12), 0) << "sixteen steps away";
    EXPECT_EQ(light.Block(4, 1, 4), 0) << "inside the rock under it";
    std::vector<std::uint8_t> kept;
    light.CopyChunkLevels(kept);
    ASSERT_EQ(kept.size(), static_cast<std::size_t>(voxel::CHUNK_VOLUME));
    EXPECT_EQ(kept[voxel::VoxelIndex(5, 2, 4)], 13) << "no sky, block 13";
}

TEST(VoxelLight, AnEditsQuickLightTakesTheLightOfItsNeighboursForABrokenBlock) {
    World w;
    w.Fill({-20, 0, -20}, {35, 0, 35}, MakeCell(ROCK));
    w.Set(8, 1, 8, MakeCell(ROCK));
    std::vector<std::uint8_t> before;
    w.Lit().CopyChunkLevels(before);
    EXPECT_EQ(before[voxel::VoxelIndex(8, 1, 8)] >> 4, 0) << "the block itself is dark";
    w.Set(8, 1, 8, 0);  // broken: until the workers light it, the old levels and a patch
    ChunkNeighbourhood n;
    n.Gather(w.At({}), [&](ChunkCoord k) -> const Chunk* {
        auto it = w.chunks.find({k.x, k.y, k.z});
        return it == w.chunks.end() ? nullptr : &it->second;
    });
    VoxelLight quick;
    quick.Load(n, Looks(), [&](ChunkCoord k) { return k == ChunkCoord{} ? &before : nullptr; });
    EXPECT_EQ(quick.Sky(8, 1, 8), 15) << "it takes the sunlight falling on it";
    EXPECT_EQ(quick.Sky(8, 5, 8), 15);
}

}  // namespace
}  // namespace qs::client
