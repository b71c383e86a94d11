// A rolling voxel terrain for the engine benchmarks: a height field with scattered pillars,
// answered from a flat array as a loaded voxel world would.
#pragma once

#include "engine/physics/voxel_solids.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace qs::bench {

class BenchTerrain : public IVoxelSolids {
public:
    static constexpr int SIZE = 256;   // cells along x and z, centred on the origin
    static constexpr int HEIGHT = 32;  // cells along y

    BenchTerrain() : _solid(static_cast<std::size_t>(SIZE) * SIZE * HEIGHT, 0) {
        for (int z = 0; z < SIZE; ++z)
            for (int x = 0; x < SIZE; ++x) {
                int h = 8 + static_cast<int>(std::lround(3 * std::sin(x * 0.11) + 3 * std::cos(z * 0.07)));
                // Pillars three high on a sparse lattice: obstacles a path has to go around.
                std::uint32_t k = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(z) * 19349663u;
                if ((k % 17) == 0) h += 3;
                for (int y = 0; y < h && y < HEIGHT; ++y) _solid[Index(x, y, z)] = 1;
            }
    }
    int Ground(int x, int z) const {
        for (int y = HEIGHT - 1; y >= 0; --y)
            if (IsSolid(x, y, z)) return y + 1;
        return 0;
    }
    bool IsSolid(int x, int y, int z) const override {
        x += SIZE / 2;
        z += SIZE / 2;
        if (x < 0 || z < 0 || y < 0 || x >= SIZE || z >= SIZE || y >= HEIGHT) return false;
        return _solid[Index(x, y, z)] != 0;
    }
    bool IsWater(int, int, int) const override { return false; }
    bool IsNavigable(int, int, int) const override { return true; }

private:
    static std::size_t Index(int x, int y, int z) {
        return (static_cast<std::size_t>(y) * SIZE + static_cast<std::size_t>(z)) * SIZE + static_cast<std::size_t>(x);
    }
    std::vector<std::uint8_t> _solid;
};

}  // namespace qs::bench
