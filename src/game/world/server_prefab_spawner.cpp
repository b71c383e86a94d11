#include "game/world/server_prefab_spawner.h"

#include "engine/game_object.h"
#include "engine/preferences.h"
#include "engine/render/renderer.h"
#include "engine/runtime.h"
#include "game/world/world_state.h"
#include "net/network_server.h"
#include "voxel/voxel_world.h"
#include "voxel/voxel_world_object.h"

#include <algorithm>

namespace qs::game {
namespace {

std::uint64_t ChunkKey(const voxel::ChunkCoord& c) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.x) & 0x1FFFFF) << 42) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.y) & 0x1FFFFF) << 21) |
           (static_cast<std::uint32_t>(c.z) & 0x1FFFFF);
}

}  // namespace

void ServerPrefabSpawner::Awake() {
    if (auto* world = voxel::VoxelWorld::Instance(runtime())) world->AddDetailGenerator(*this);
}

void ServerPrefabSpawner::OnDestroy() {
    if (auto* world = voxel::VoxelWorld::Instance(runtime())) world->RemoveDetailGenerator(*this);
    _env = nullptr;
}

void ServerPrefabSpawner::LoadSettingsSpawnProbability() {
    Preferences& prefs = runtime().prefs();
    if (Name.empty()) {
        runtime().log().Error("ServerPrefabSpawner has no name: its spawn probability stays {}", SpawnProbability);
        return;
    }
    if (!prefs.HasKey(Name)) {
        runtime().log().Error("ServerPrefabSpawner {}: no preference with that name; its spawn probability stays {}", Name,
                              SpawnProbability);
        return;
    }
    SpawnProbability = ProbabilityFor(prefs.GetFloat(Name));
}

void ServerPrefabSpawner::Init(voxel::VoxelWorld& world) {
    _env = &world;
    _vpShader = world.modelShader();
}

void ServerPrefabSpawner::AddDetail(voxel::Chunk& chunk) {
    if (Prefabs.empty() || !_env || !net::NetworkServer::For(runtime()).active()) return;
    const glm::dvec3 w = chunk.position();
    if (_env->GetRandomValue({w.x + Seed + detailGeneratorIndex, w.y, w.z}) > SpawnProbability) return;
    const double h = _env->GetTerrainHeight(w, false);
    if (h < w.y - SURFACE_SPAN || h > w.y + SURFACE_SPAN) return;  // the ground is not in this chunk
    if (AllowedBiomes.empty()) return;
    if (std::find(AllowedBiomes.begin(), AllowedBiomes.end(), _env->GetBiome(w)) == AllowedBiomes.end()) return;
    if (!_populated.insert(ChunkKey(chunk.coord())).second) return;
    const int n = _env->RandomRange(MinInstances, std::max(MinInstances, MaxInstances) + 1);
    const glm::vec3 p(static_cast<float>(w.x + _env->pivotOffset.x), static_cast<float>(w.y), static_cast<float>(w.z + _env->pivotOffset.z));
    for (int i = 0; i < n; ++i) SpawnPrefab(p);
}

GameObject* ServerPrefabSpawner::SpawnPrefab(const glm::vec3& p) {
    Runtime& r = runtime();
    WorldState* world = WorldState::Instance(r);
    if (!_env || !world || Prefabs.empty()) return nullptr;
    if (!RoomForCreature(_census, world->creatures, world->creatureLimits, Name, r.log(), _atCap)) return nullptr;
    const std::string& prefab = Prefabs[static_cast<std::size_t>(_env->RandomInt(static_cast<int>(Prefabs.size())))];
    const int dx = _env->RandomRange(OFFSET_MIN, OFFSET_MAX + 1), dz = _env->RandomRange(OFFSET_MIN, OFFSET_MAX + 1);
    const float x = p.x + static_cast<float>(dx - OFFSET_CENTRE), z = p.z + static_cast<float>(dz - OFFSET_CENTRE);
    const glm::dvec3 column(x - _env->pivotOffset.x, p.y, z - _env->pivotOffset.z);
    const float y = static_cast<float>(_env->GetTerrainHeight(column, false));
    GameObject* creature = r.templates().Instantiate(prefab, gameObject().scene(), {x, y, z});
    if (!creature) return nullptr;
    if (OptimizeMaterial && !_vpShader.empty())
        if (auto* renderer = creature->GetComponentInChildren<Renderer>(true);
            renderer && !renderer->sharedMaterials.empty() && renderer->sharedMaterials.front() &&
            !_env->IsModelShader(renderer->sharedMaterials.front()->shader))
            renderer->material().shader = _vpShader;  // its own copy keeps the texture and the colour
    creature->transform().LookAt({p.x, y, p.z}, {0, 1, 0});
    if (!creature->GetComponentInChildren<voxel::VoxelWorldObject>(true)) {
        // It lives in the world; it keeps only the chunk it stands in, so creatures far from every
        // player do not keep the island grown around them.
        auto& inWorld = creature->AddComponent<voxel::VoxelWorldObject>();
        inWorld.chunkExtents = {0, 0, 0};
    }
    _census.Add(*creature);
    world->creatures.Add(*creature);
    net::NetworkServer::For(r).Spawn(*creature);
    return creature;
}

}  // namespace qs::game
