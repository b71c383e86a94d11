// What creature populators and other detail generators implement. The world gives each an index
// when added, calls Init once it starts generating, and AddDetail for every newly committed chunk
// while detail generation is on.
#pragma once

namespace qs::voxel {

class Chunk;
class VoxelWorld;

class IDetailGenerator {
public:
    virtual ~IDetailGenerator() = default;
    virtual void Init(VoxelWorld& world) = 0;
    virtual void AddDetail(Chunk& chunk) = 0;
    int detailGeneratorIndex = -1;
};

}  // namespace qs::voxel
