// Keeps the island alive after it was populated: every `interval` seconds it rolls `probability`
// and, when the roll succeeds, places one creature at a random spot of its area that is neither
// too close to nor too far from the nearest player. Damaging one of its sacred block types calls
// up one to four creatures at once. Its rate comes from the amount the lobby's world options
// stored under `Name`. A scene component on every peer; only the server, which knows the
// players, ever spawns. It has nothing to send, so it is a plain component: a server whose
// content names other spawners than a client's still shares its world object with it.
#pragma once

#include "engine/component.h"
#include "game/world/creature_census.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qs::voxel {
struct BiomeDefinition;
class Chunk;
struct VoxelDefinition;
class VoxelWorld;
}  // namespace qs::voxel

namespace qs::game {

struct SpawnArea {
    glm::vec3 center{0, 0, 0};
    glm::vec3 size{30, 0, 30};  // only x and z are used
};

class ServerRepeatingSpawner : public Component {
public:
    static constexpr float MIN_PLAYER_DISTANCE = 10;  // units: a spot this close to a player is dropped
    static constexpr float MAX_PLAYER_DISTANCE = 50;  // units: and one this far
    static constexpr int MIN_CALLED = 1, MAX_CALLED = 4;  // creatures a sacred block calls up
    static constexpr float MAX_AMOUNT = 2;  // the highest stored amount (the lobby's slider); above it the interval would not stay positive

    std::string Name;          // preference key of this spawner's amount
    float interval = 5;        // seconds between checks
    float probability = 0.1f;  // chance that a check spawns
    SpawnArea spawnArea;
    std::vector<std::string> prefab;  // creature templates to choose from
    std::vector<const voxel::VoxelDefinition*> sacredVoxels;
    // Biomes a spot must lie in; empty: anywhere (then a spot in the sea puts a creature on its floor).
    std::vector<const voxel::BiomeDefinition*> allowedBiomes;

    // Interval 5 − 2a seconds and probability 0.15a + 0.2 from the stored amount a (default 1).
    void LoadSettingsSpawnProbability();
    void SetSpawnRate(float newInterval, float newProbability);
    void CheckSpawn();
    // Tries one spawn at a random spot of the area; the creature made, or null.
    GameObject* SpawnPrefab();
    // Makes one creature from a random template at (x, ground, z) and spawns it.
    GameObject* Spawn(float x, float playerHeight, float z);

    CreatureCensus& census() { return _census; }

    void Start() override;
    void OnDestroy() override;

private:
    void StartChecking();
    void OnVoxelDamaged(voxel::Chunk& chunk, int index);

    voxel::VoxelWorld* _env = nullptr;
    CreatureCensus _census;
    bool _atCap = false;
    std::uint64_t _initializedSub = 0, _damagedSub = 0;
    bool _subscribed = false;
};

}  // namespace qs::game
