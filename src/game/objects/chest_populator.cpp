#include "game/objects/chest_populator.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "net/network_server.h"
#include "voxel/voxel_world.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace qs::game {
namespace {

constexpr int MARGIN = 2;  // cells from the chunk's edge a chest keeps, so its spot lies in this chunk

std::uint64_t ColumnKey(const voxel::ChunkCoord& c) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.x)) << 32) | static_cast<std::uint32_t>(c.z);
}

}  // namespace

void ChestPopulator::Awake() {
    if (auto* world = voxel::VoxelWorld::Instance(runtime())) world->AddDetailGenerator(*this);
}

void ChestPopulator::OnDestroy() {
    if (auto* world = voxel::VoxelWorld::Instance(runtime())) world->RemoveDetailGenerator(*this);
    _env = nullptr;
}

void ChestPopulator::Init(voxel::VoxelWorld& world) { _env = &world; }

void ChestPopulator::AddDetail(voxel::Chunk& chunk) {
    if (!_env || chestTemplate.empty() || !net::NetworkServer::For(runtime()).active()) return;
    const voxel::ChunkCoord c = chunk.coord();
    if (_placed.count(ColumnKey(c))) return;
    // One roll per column (the same for each of its chunks), then a spot inside the chunk.
    const glm::dvec3 centre = chunk.position();
    if (_env->GetRandomValue({centre.x + seed, 0, centre.z}) > probability) return;
    const int span = voxel::CHUNK_SIZE - 2 * MARGIN;
    const int lx = MARGIN + std::min(span - 1, static_cast<int>(_env->GetRandomValue({centre.x, 1 + seed, centre.z}) * span));
    const int lz = MARGIN + std::min(span - 1, static_cast<int>(_env->GetRandomValue({centre.x, 2 + seed, centre.z}) * span));
    const int x = c.x * voxel::CHUNK_SIZE + lx, z = c.z * voxel::CHUNK_SIZE + lz;
    // The generator's ground, not what the world holds: what stands around the chunk does not
    // change where the chest goes.
    const int ground = _env->generator().Sample(x, z).height;  // the first open cell
    const int ly = ground - c.y * voxel::CHUNK_SIZE;
    if (ly < 1 || ly + 1 >= voxel::CHUNK_SIZE) return;  // its floor and room lie in another chunk
    if (ground <= _env->waterLevel()) return;           // dry land only
    const voxel::BiomeDefinition* biome = _env->GetBiome({x + 0.5, ground, z + 0.5});
    if (!biome || (!allowedBiomes.empty() && std::find(allowedBiomes.begin(), allowedBiomes.end(), biome) == allowedBiomes.end()))
        return;
    // Room for the chest and for whoever walks up to it: a solid floor and two open cells (grass
    // and ferns are walked through; a tree trunk takes the spot).
    const voxel::ContentCatalogue& content = _env->content();
    auto typeAt = [&](int y) { return content.Voxel(chunk.TypeAt(voxel::VoxelIndex(lx, y, lz))); };
    auto open = [&](int y) {
        const voxel::VoxelDefinition* v = typeAt(y);
        return !v || v->renderType == voxel::RenderType::Empty || v->renderType == voxel::RenderType::CrossedQuad;
    };
    const voxel::VoxelDefinition* floor = typeAt(ly - 1);
    if (!floor || floor->IsWater() || open(ly - 1) || !open(ly) || !open(ly + 1)) return;

    const glm::vec3 at(static_cast<float>(x + 0.5 + _env->pivotOffset.x), static_cast<float>(ground),
                       static_cast<float>(z + 0.5 + _env->pivotOffset.z));
    const int quarter = std::min(3, static_cast<int>(_env->GetRandomValue({centre.x, 3 + seed, centre.z}) * 4));
    const glm::quat facing = glm::angleAxis(glm::radians(90.0f * static_cast<float>(quarter)), glm::vec3(0, 1, 0));
    GameObject* chest = runtime().templates().Instantiate(chestTemplate, gameObject().scene(), at, facing);
    if (!chest) return;
    _placed.insert(ColumnKey(c));
    net::NetworkServer::For(runtime()).Spawn(*chest);
    runtime().log().Info("Chest placed at {:.0f} {:.0f} {:.0f}", at.x, at.y, at.z);
}

}  // namespace qs::game
