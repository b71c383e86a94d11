// A test runtime with a voxel world in its active scene, stepped with fixed frames until the
// chunks around the start are ready.
#pragma once

#include "engine/game_object.h"
#include "engine/scene.h"
#include "support/runtime_fixture.h"
#include "voxel/voxel_world.h"

#include <functional>
#include <string>

namespace qs::test {

struct VoxelWorldRig {
    // `configure` runs before the world's first frame (settings, world choice).
    explicit VoxelWorldRig(const std::function<void(voxel::VoxelWorld&)>& configure = {}, std::string dataDir = "",
                           std::string worldName = "Island")
        : rt("voxel", std::move(dataDir)) {
        GameObject& go = rt->scenes().Active().CreateObject("VoxelWorld");
        world = &go.AddComponent<voxel::VoxelWorld>();
        world->settings.initialChunkDistance = 1;
        world->settings.visibleChunkDistance = 2;
        world->settings.workerThreads = 2;
        if (const voxel::WorldDefinition* def = world->content().World(worldName)) world->SetWorld(*def);
        if (configure) configure(*world);
    }
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 2000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            rt.Step();
        }
        return done();
    }
    bool StepUntilInitialized(int maxFrames = 2000) {
        return StepUntil([&] { return world->isInitialized(); }, maxFrames);
    }
    TestRuntime rt;
    voxel::VoxelWorld* world = nullptr;
};

}  // namespace qs::test

namespace qs::test {

// A level world for exact tests: grass at y 19, dirt 16..18, stone below, sea level 10 (under the
// ground), chunk layers 0..2, no trees or plants.
inline voxel::WorldDefinition FlatWorld() {
    voxel::WorldDefinition w;
    w.name = "Flat";
    w.seed = 7;
    w.waterLevel = 10;
    w.minChunkY = 0;
    w.maxChunkY = 2;
    w.terrain = {{voxel::TerrainOperation::Constant, {20}}};
    voxel::BiomeRule grass;
    grass.biome = "Grassland";
    w.biomes = {grass};
    return w;
}

// Resolves rule biomes the way the catalogue does for content worlds.
inline voxel::WorldDefinition Resolved(voxel::WorldDefinition w, const voxel::ContentCatalogue& c) {
    for (auto& r : w.biomes)
        if (const voxel::BiomeDefinition* b = c.Biome(r.biome)) r.biomeIndex = b->index;
    return w;
}

}  // namespace qs::test
