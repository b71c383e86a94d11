// Terrain as a pure function of (world definition, seed, chunk): column heights from the
// definition's steps, biomes from height and moisture, ground layers, sea, and the built-in
// detail of trees and plants. Const and free of shared state, so any number of worker threads
// may generate at once and every thread count makes the same island.
#pragma once

#include "voxel/biome_definition.h"
#include "voxel/chunk.h"
#include "voxel/world_definition.h"

#include <cstdint>
#include <vector>

namespace qs::voxel {

class ContentCatalogue;

struct ColumnSample {
    int height = 0;      // cells with y < height are ground
    float moisture = 0;  // 0..1
    int biome = -1;      // catalogue biome index, -1 when no rule matches
};

class TerrainGenerator {
public:
    TerrainGenerator(const WorldDefinition& world, const ContentCatalogue& content);

    ColumnSample Sample(int x, int z) const;
    // Fills `out` (coordinates taken from it) with freshly generated terrain.
    void Generate(Chunk& out) const;

    const WorldDefinition& world() const { return _world; }
    int waterLevel() const { return _world.waterLevel; }
    const BiomeDefinition* Biome(int index) const {
        return index >= 0 && index < static_cast<int>(_biomes.size()) ? &_biomes[index] : nullptr;
    }

private:
    struct Tree {
        int x, z, base, trunk;
        VoxelTypeId trunkId, leavesId;
    };
    // What every chunk of one chunk column shares; kept per thread for the column last asked.
    struct Column {
        std::uint64_t generator = 0;
        int cx = 0, cz = 0;
        ColumnSample cols[CHUNK_SIZE * CHUNK_SIZE];
        int minH = 0, maxH = 0, maxDepth = 0;
        bool treesKnown = false;
        std::vector<Tree> trees;
    };
    float Height(int x, int z) const;
    void CollectTrees(int x0, int z0, std::vector<Tree>& out) const;
    const Column& ColumnOf(int cx, int cz, bool withTrees) const;

    std::uint64_t _id;  // tells generators apart in the per-thread column memo
    WorldDefinition _world;
    std::vector<BiomeDefinition> _biomes;
    std::uint32_t _seed;
    VoxelTypeId _water, _deep;
    bool IsSoft(VoxelTypeId t) const {
        for (VoxelTypeId s : _soft)
            if (s == t) return true;
        return false;
    }
    std::vector<VoxelTypeId> _soft;  // plants and leaves, which a trunk grows through
    int _treeGrid = 0;       // 0: no trees
    bool _plants = false;
};

}  // namespace qs::voxel
