// What physics and navigation ask of the world's fixed geometry, so the engine never depends on
// the voxel layer. Cell (x, y, z) is the unit cube [x, x+1) x [y, y+1) x [z, z+1) in world units.
#pragma once

namespace qs {

class IVoxelSolids {
public:
    virtual ~IVoxelSolids() = default;
    // A body cannot enter the cell. Cells of chunks not loaded yet answer false.
    virtual bool IsSolid(int x, int y, int z) const = 0;
    // The cell holds water (swimming, buoyancy); water is never solid.
    virtual bool IsWater(int x, int y, int z) const = 0;
    // The chunk holding the cell and its neighbours are generated, so paths through it are final.
    virtual bool IsNavigable(int x, int y, int z) const = 0;
};

}  // namespace qs
