// A biome: which blocks cover the ground, what grows there, and its colour on the map.
#pragma once

#include "voxel/voxel_definition.h"

#include <cstdint>
#include <string>

namespace qs::voxel {

struct BiomeDefinition {
    std::string name;
    int index = 0;  // position in the catalogue
    std::string surfaceVoxel, subsurfaceVoxel;
    VoxelTypeId surfaceId = EMPTY_VOXEL, subsurfaceId = EMPTY_VOXEL;
    int subsurfaceDepth = 3;  // voxels of subsurface below the surface voxel
    float treeDensity = 0;   // chance of a tree per tree grid cell
    float plantDensity = 0;  // chance of a plant per surface column
    std::string treeTrunk, treeLeaves, plant;
    VoxelTypeId trunkId = EMPTY_VOXEL, leavesId = EMPTY_VOXEL, plantId = EMPTY_VOXEL;
    int treeHeight = 5;  // trunk height, voxels
    std::uint32_t mapColor = 0x808080;  // 0xRRGGBB
};

}  // namespace qs::voxel
