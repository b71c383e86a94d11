// Populates the island as the server generates terrain: a detail generator of the voxel world
// that, with a small chance per chunk, places a group of creatures of one kind on a chunk that
// holds the ground and lies in an allowed biome. Its chance comes from the amount the lobby's
// world options stored under `Name`. A chunk that was populated once is not populated again when
// it is dropped and grown anew.
#pragma once

#include "engine/component.h"
#include "game/world/creature_census.h"
#include "voxel/detail_generator.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace qs::voxel {
struct BiomeDefinition;
}

namespace qs::game {

class ServerPrefabSpawner : public Component, public voxel::IDetailGenerator {
public:
    static constexpr float SURFACE_SPAN = 8;  // units above and below a chunk's centre its ground may lie
    static constexpr int OFFSET_MIN = 2, OFFSET_MAX = 11, OFFSET_CENTRE = 7;  // a creature's offset draws

    std::string Name;             // preference key of this spawner's amount
    float Seed = 0;               // decorrelates this spawner from the others
    float SpawnProbability = 0;   // chance per chunk; replaced at server start from the preference
    int MinInstances = 1;         // creatures per group, inclusive
    int MaxInstances = 1;
    std::vector<const voxel::BiomeDefinition*> AllowedBiomes;
    std::vector<std::string> Prefabs;  // creature templates to choose from
    bool OptimizeMaterial = true;      // spawned creatures draw with the world's model shader

    // SpawnProbability from the stored amount: amount × 0.02 + 0.01.
    void LoadSettingsSpawnProbability();
    static float ProbabilityFor(float amount) { return amount * 0.02f + 0.01f; }

    void Init(voxel::VoxelWorld& world) override;
    void AddDetail(voxel::Chunk& chunk) override;
    // Places one creature around `centre` (scene coordinates); null when none was made.
    GameObject* SpawnPrefab(const glm::vec3& centre);

    CreatureCensus& census() { return _census; }

    void Awake() override;
    void OnDestroy() override;

private:
    voxel::VoxelWorld* _env = nullptr;
    std::string _vpShader;
    CreatureCensus _census;
    bool _atCap = false;
    std::unordered_set<std::uint64_t> _populated;  // chunks that got their group
};

}  // namespace qs::game
