// Places the island's chests as the server generates terrain: a detail generator of the voxel
// world that gives a chunk column a chest with a small chance, on dry ground in an allowed biome,
// with room to walk up to it. Where and whether comes from the world's seed and the column alone,
// so an island always has its chests in the same spots, and a column that already got its chest
// never gets a second one when its chunks are dropped and grown again.
#pragma once

#include "engine/component.h"
#include "voxel/detail_generator.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace qs::voxel {
struct BiomeDefinition;
}

namespace qs::game {

class ChestPopulator : public Component, public voxel::IDetailGenerator {
public:
    std::string chestTemplate;      // the networked chest to place
    float probability = 0.04f;      // chance per chunk column
    float seed = 0;                 // decorrelates the chests from other position-seeded draws
    std::vector<const voxel::BiomeDefinition*> allowedBiomes;  // empty: every biome but under water

    void Init(voxel::VoxelWorld& world) override;
    void AddDetail(voxel::Chunk& chunk) override;
    std::size_t placedCount() const { return _placed.size(); }

    void Awake() override;
    void OnDestroy() override;

private:
    voxel::VoxelWorld* _env = nullptr;
    std::unordered_set<std::uint64_t> _placed;  // chunk columns (x, z) that got their chest
};

}  // namespace qs::game
