#include "game/world/server_repeating_spawner.h"

#include "engine/game_object.h"
#include "engine/preferences.h"
#include "engine/runtime.h"
#include "game/world/world_state.h"
#include "net/network_server.h"
#include "voxel/voxel_world.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace qs::game {

void ServerRepeatingSpawner::LoadSettingsSpawnProbability() {
    float a = runtime().prefs().GetFloat(Name, 1);
    // A stored amount is outside input: beyond the slider's range the interval would reach zero
    // or below and the spawner would check every frame, or never again.
    if (!std::isfinite(a) || a < 0 || a > MAX_AMOUNT) {
        const float kept = std::isfinite(a) ? std::clamp(a, 0.0f, MAX_AMOUNT) : 1.0f;
        runtime().log().Warning("Spawner {}: stored amount {} is outside 0..{}; {} is used", Name, a, MAX_AMOUNT, kept);
        a = kept;
    }
    SetSpawnRate(5 - 2 * a, 0.15f * a + 0.2f);
}

void ServerRepeatingSpawner::SetSpawnRate(float newInterval, float newProbability) {
    interval = newInterval;
    probability = newProbability;
    if (_env && _env->isInitialized()) {
        CancelInvoke("CheckSpawn");
        StartChecking();
    }
}

void ServerRepeatingSpawner::StartChecking() {
    if (!(interval > 0)) return;
    InvokeRepeating("CheckSpawn", interval, interval, [this] { CheckSpawn(); });
}

void ServerRepeatingSpawner::Start() {
    if (prefab.empty()) {
        runtime().log().Warning("No prefabs set in Nightly Spawner.");
        SetEnabled(false);
        return;
    }
    _env = voxel::VoxelWorld::Instance(runtime());
    if (!_env || _subscribed) return;
    _subscribed = true;
    _initializedSub = _env->initialized.Subscribe([this] { StartChecking(); });
    _damagedSub = _env->voxelDamaged.Subscribe([this](voxel::Chunk& chunk, int index) { OnVoxelDamaged(chunk, index); });
    if (_env->isInitialized() && !IsInvoking("CheckSpawn")) StartChecking();
}

void ServerRepeatingSpawner::OnDestroy() {
    if (!_subscribed) return;
    if (voxel::VoxelWorld* env = voxel::VoxelWorld::Instance(runtime())) {
        env->initialized.Unsubscribe(_initializedSub);
        env->voxelDamaged.Unsubscribe(_damagedSub);
    }
    _subscribed = false;
}

void ServerRepeatingSpawner::CheckSpawn() {
    if (runtime().random().Value() < probability) SpawnPrefab();
}

void ServerRepeatingSpawner::OnVoxelDamaged(voxel::Chunk& chunk, int index) {
    if (sacredVoxels.empty() || !_env || index < 0 || index >= voxel::CHUNK_VOLUME) return;
    const voxel::VoxelDefinition* type = _env->content().Voxel(chunk.TypeAt(index));
    if (!type || std::find(sacredVoxels.begin(), sacredVoxels.end(), type) == sacredVoxels.end()) return;
    const int called = runtime().random().Range(MIN_CALLED, MAX_CALLED + 1);
    for (int i = 0; i < called; ++i) SpawnPrefab();
}

GameObject* ServerRepeatingSpawner::SpawnPrefab() {
    Runtime& r = runtime();
    // Only a server knows the players; a client's copy of the spawner never spawns.
    if (!net::NetworkServer::For(r).active() || prefab.empty()) return nullptr;
    if (!_env) _env = voxel::VoxelWorld::Instance(r);
    const glm::vec3 lo = spawnArea.center - spawnArea.size * 0.5f, hi = spawnArea.center + spawnArea.size * 0.5f;
    const float x = r.random().Range(lo.x, hi.x), z = r.random().Range(lo.z, hi.z);
    WorldState* world = WorldState::Instance(r);
    IPlayer* nearest = world ? world->GetNearestPlayer({x, 0, z}) : nullptr;
    if (!nearest) return nullptr;
    const glm::vec3 player = nearest->GetTransform().position();
    const float d = glm::distance(glm::vec3(x, player.y, z), player);
    if (!(d > MIN_PLAYER_DISTANCE && d < MAX_PLAYER_DISTANCE)) return nullptr;
    if (!allowedBiomes.empty() && _env) {
        const voxel::BiomeDefinition* biome = _env->GetBiome({x - _env->pivotOffset.x, player.y, z - _env->pivotOffset.z});
        if (std::find(allowedBiomes.begin(), allowedBiomes.end(), biome) == allowedBiomes.end()) return nullptr;
    }
    return Spawn(x, player.y, z);
}

GameObject* ServerRepeatingSpawner::Spawn(float x, float playerHeight, float z) {
    Runtime& r = runtime();
    WorldState* world = WorldState::Instance(r);
    if (!_env) _env = voxel::VoxelWorld::Instance(r);
    if (!world || !_env || prefab.empty() || !net::NetworkServer::For(r).active()) return nullptr;
    if (!RoomForCreature(_census, world->creatures, world->creatureLimits, Name, r.log(), _atCap)) return nullptr;
    const std::string& name = prefab[static_cast<std::size_t>(r.random().Range(0, static_cast<int>(prefab.size())))];
    const float y = static_cast<float>(_env->GetTerrainHeight({x - _env->pivotOffset.x, playerHeight, z - _env->pivotOffset.z}, false));
    GameObject* creature = r.templates().Instantiate(name, gameObject().scene(), {x, y, z});
    if (!creature) return nullptr;
    _census.Add(*creature);
    world->creatures.Add(*creature);
    net::NetworkServer::For(r).Spawn(*creature);
    return creature;
}

}  // namespace qs::game
