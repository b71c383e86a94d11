// Connects the terrain renderer to the scene's voxel world: chunks come from its store, redraw
// requests become re-meshes, and its time of day lights the sky.
#pragma once

#include "client/terrain/terrain_source.h"
#include "voxel/voxel_world.h"

namespace qs::client {

class WorldTerrain : public ITerrainSource {
public:
    explicit WorldTerrain(voxel::VoxelWorld& world) : _world(world) {}

    const voxel::ContentCatalogue& content() const override { return _world.content(); }
    voxel::Chunk* FindChunk(voxel::ChunkCoord c) override { return _world.GetChunk(c); }
    void ForEachChunk(const std::function<void(voxel::Chunk&)>& visit) override { _world.chunks().ForEach(visit); }
    int minChunkY() const override { return _world.world().minChunkY; }
    int maxChunkY() const override { return _world.world().maxChunkY; }
    float timeOfDay() const override { return _world.timeOfDay; }
    voxel::VoxelWorld& world() const { return _world; }

private:
    voxel::VoxelWorld& _world;
};

}  // namespace qs::client
