/*
 * Keeps solid, water and unnavigable voxels as three sets of packed coordinates, which the fill
 * methods edit over boxes with both corners included and the queries look up.
 */
#include "support/voxel_grid.h"

namespace qs::test {

std::uint64_t VoxelGrid::Key(int x, int y, int z) {
    // Keeps the low 21 bits of each coordinate, so -1 becomes 0x1FFFFF and values from -1048576 to
    // 1048575 stay distinct.
    auto u = [](int v) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(v) & 0x1FFFFF); };
    return (u(x) << 42) | (u(y) << 21) | u(z);
}

void VoxelGrid::Fill(glm::ivec3 a, glm::ivec3 b, bool solid) {
    for (int y = a.y; y <= b.y; ++y)
        for (int z = a.z; z <= b.z; ++z)
            for (int x = a.x; x <= b.x; ++x) {
                if (solid)
                    _solid.insert(Key(x, y, z));
                else
                    _solid.erase(Key(x, y, z));
            }
}

void VoxelGrid::Water(glm::ivec3 a, glm::ivec3 b) {
    for (int y = a.y; y <= b.y; ++y)
        for (int z = a.z; z <= b.z; ++z)
            for (int x = a.x; x <= b.x; ++x) _water.insert(Key(x, y, z));
}

void VoxelGrid::Unnavigable(glm::ivec3 a, glm::ivec3 b) {
    for (int y = a.y; y <= b.y; ++y)
        for (int z = a.z; z <= b.z; ++z)
            for (int x = a.x; x <= b.x; ++x) _blocked.insert(Key(x, y, z));
}

// Floor(0, 2) fills y = -1 for x and z from -2 to 2, 25 voxels.
void VoxelGrid::Floor(int top, int half) { Fill({-half, top - 1, -half}, {half, top - 1, half}); }

bool VoxelGrid::IsSolid(int x, int y, int z) const { return _solid.count(Key(x, y, z)) != 0; }
// Solid hides water without erasing it.
bool VoxelGrid::IsWater(int x, int y, int z) const { return !IsSolid(x, y, z) && _water.count(Key(x, y, z)) != 0; }
bool VoxelGrid::IsNavigable(int x, int y, int z) const { return _blocked.count(Key(x, y, z)) == 0; }

}  // namespace qs::test
