// A small voxel world for physics, navigation and controller tests: solid and water cells set one
// by one or as boxes, everything navigable unless marked otherwise.
#pragma once

#include "engine/physics/voxel_solids.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <unordered_set>

namespace qs::test {

class VoxelGrid : public IVoxelSolids {
public:
    // Inclusive cell ranges.
    void Fill(glm::ivec3 from, glm::ivec3 to, bool solid = true);
    void Water(glm::ivec3 from, glm::ivec3 to);
    void Unnavigable(glm::ivec3 from, glm::ivec3 to);
    // A flat floor whose top face is at y = `top`, covering x and z in [-half, half].
    void Floor(int top, int half);

    bool IsSolid(int x, int y, int z) const override;
    bool IsWater(int x, int y, int z) const override;
    bool IsNavigable(int x, int y, int z) const override;

private:
    static std::uint64_t Key(int x, int y, int z);
    std::unordered_set<std::uint64_t> _solid, _water, _blocked;
};

}  // namespace qs::test
