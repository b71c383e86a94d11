// Voxel edits and queries of VoxelWorld: get, place, damage, ray casts, overlap, terrain, water,
// biomes, light, random values, and the solid-cell answers physics and navigation use.
#include "voxel/voxel_world.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/physics/physics_world.h"
#include "engine/runtime.h"
#include "voxel/noise.h"
#include "voxel/voxel_world_object.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace qs::voxel {

namespace {
int FloorToInt(double v) { return FloorToCell(v); }
// Masking with 15 gives the place inside the 16-cell chunk for negative coordinates too: x = -1
// becomes 15, the last cell of the chunk below zero.
int LocalIndex(int x, int y, int z) { return VoxelIndex(x & 15, y & 15, z & 15); }
}  // namespace

// Floors before adding the half, so the result is the centre of the containing cell on both sides
// of zero: 2.7 gives 2.5 and -0.2 gives -0.5.
glm::dvec3 VoxelWorld::SnapToCell(const glm::dvec3& pos) {
    return {std::floor(pos.x) + 0.5, std::floor(pos.y) + 0.5, std::floor(pos.z) + 0.5};
}

// Unpacks the index as x in bits 0-3, z in bits 4-7 and y from bit 8 up. Index 805 (0x325) is x 5,
// z 2, y 3, so in chunk (1, 0, 0) the centre is (21.5, 3.5, 2.5).
glm::dvec3 VoxelWorld::VoxelCenter(const Chunk& chunk, int index) {
    ChunkCoord c = chunk.coord();
    return {c.x * 16.0 + (index & 15) + 0.5, c.y * 16.0 + (index >> 8) + 0.5, c.z * 16.0 + ((index >> 4) & 15) + 0.5};
}

// Reads as empty when the chunk is absent or not generated. The outputs are filled even then:
// `chunkOut` may receive null or an ungenerated chunk, so callers must check it, while the index
// depends on the position alone.
Cell VoxelWorld::GetVoxel(const glm::dvec3& pos, Chunk** chunkOut, int* indexOut) const {
    int x = FloorToInt(pos.x), y = FloorToInt(pos.y), z = FloorToInt(pos.z);
    Chunk* chunk = _store.Find(ChunkCoord::OfCell(x, y, z));
    int index = LocalIndex(x, y, z);
    if (chunkOut) *chunkOut = chunk;
    if (indexOut) *indexOut = index;
    return chunk && chunk->generated ? chunk->Get(index) : MakeCell(EMPTY_VOXEL);
}

const VoxelDefinition* VoxelWorld::GetVoxelDefinition(const glm::dvec3& pos) const {
    return _content->Voxel(CellType(GetVoxel(pos)));
}

bool VoxelWorld::PlaceVoxel(const glm::dvec3& pos, const VoxelDefinition* type, const PlaceOptions& options) {
    if (!(std::fabs(pos.x) < CELL_LIMIT / 2) || !(std::fabs(pos.y) < CELL_LIMIT / 2) || !(std::fabs(pos.z) < CELL_LIMIT / 2))
        return false;
    int x = FloorToInt(pos.x), y = FloorToInt(pos.y), z = FloorToInt(pos.z);
    ChunkCoord cc = ChunkCoord::OfCell(x, y, z);
    if (!InVerticalRange(cc.y)) return false;
    Chunk& chunk = _store.GetOrCreate(cc);
    GenerateNow(chunk);  // an edit in a chunk not generated yet keeps the terrain around it
    int index = LocalIndex(x, y, z);
    BeforeChange(chunk);
    chunk.Set(index, MakeCell(type ? type->id : EMPTY_VOXEL, type ? options.textureRotation : 0,
                              type ? options.amount : 1.0f));
    chunk.SetDamage(index, 0);
    chunk.SetTint(index, type ? options.tint : WHITE_TINT);
    if (options.refresh) RequestRedraw(chunk, CellReaders(index));
    if (options.playSound && type && !type->buildSound.empty())
        soundRequested.Invoke(SoundRequest{type->buildSound, SnapToCell(pos)});
    NoteChange(chunk, options.raiseEvents);
    return true;
}

// Damage counts up from 0 in the chunk, so the points left are the definition's total minus it,
// never below 0. A bad index or a cell without a definition also gives 0.
int VoxelWorld::GetResistancePointsLeft(const Chunk& chunk, int index) const {
    if (index < 0 || index >= CHUNK_VOLUME) return 0;
    const VoxelDefinition* def = _content->Voxel(chunk.TypeAt(index));
    if (!def) return 0;
    return std::max(0, def->resistancePoints - static_cast<int>(chunk.DamageAt(index)));
}

void VoxelWorld::ShowHit(const VoxelDefinition& type, const VoxelHitInfo& hit, const glm::dvec3& centre, bool broken,
                         const EditEffects& effects) {
    if (broken && effects.sound) PlayDestructionSound(type.destructionSound, centre);
    if (effects.particles) {
        glm::vec3 tint(type.tint);
        AddParticleBurst({hit.point, broken ? 1 : 2, broken ? 20 : 5, broken ? 3.0f : 1.0f, tint, tint * 0.6f});
    }
}

bool VoxelWorld::ShowVoxelDamage(const VoxelHitInfo& hit, int damage) {
    const Chunk* chunk = _store.Find(hit.chunkCoord);
    if (!chunk || !chunk->generated || hit.voxelIndex < 0 || hit.voxelIndex >= CHUNK_VOLUME || damage <= 0) return false;
    const VoxelDefinition* def = _content->Voxel(chunk->TypeAt(hit.voxelIndex));
    if (!def) return false;
    const bool broken = damage >= GetResistancePointsLeft(*chunk, hit.voxelIndex);
    ShowHit(*def, hit, VoxelCenter(*chunk, hit.voxelIndex), broken, {});
    return broken;
}

bool VoxelWorld::DamageVoxel(const VoxelHitInfo& hit, int damage, const EditEffects& effects) {
    Chunk* chunk = _store.Find(hit.chunkCoord);
    if (!chunk || !chunk->generated || hit.voxelIndex < 0 || hit.voxelIndex >= CHUNK_VOLUME || damage <= 0) return false;
    const int index = hit.voxelIndex;
    const VoxelDefinition* def = _content->Voxel(chunk->TypeAt(index));
    if (!def) return false;
    lastHit = hit;
    lastHit.chunk = chunk;
    lastHit.voxel = def;
    const glm::dvec3 centre = VoxelCenter(*chunk, index);
    const int left = GetResistancePointsLeft(*chunk, index);
    const bool broken = damage >= left;
    BeforeChange(*chunk);
    if (broken) {
        chunk->Set(index, MakeCell(EMPTY_VOXEL));
        chunk->SetDamage(index, 0);
        chunk->SetTint(index, WHITE_TINT);
        if (def->collectable && effects.dropItems) collectableDropped.Invoke(*def, centre);
    } else {
        chunk->SetDamage(index, static_cast<std::uint16_t>(def->resistancePoints - (left - damage)));
    }
    ShowHit(*def, hit, centre, broken, effects);
    RequestRedraw(*chunk, CellReaders(index));
    if (effects.raiseEvents) voxelDamaged.Invoke(*chunk, index);
    NoteChange(*chunk, effects.raiseEvents);
    return broken;
}

int VoxelWorld::DamageBlocksInRadius(const glm::dvec3& center, int damage, float radius, const EditEffects& effects) {
    if (damage <= 0 || !(radius > 0) || !(std::fabs(center.x) < CELL_LIMIT / 2) || !(std::fabs(center.y) < CELL_LIMIT / 2) ||
        !(std::fabs(center.z) < CELL_LIMIT / 2))
        return 0;
    radius = std::min(radius, 16.0f);  // keeps one explosion to a few thousand cells
    int broken = 0;
    std::vector<Chunk*> changed;
    std::vector<NeighbourMask> readers;  // per changed chunk: one redraw for the whole blast
    std::vector<std::pair<Chunk*, int>> damaged;
    int r = static_cast<int>(std::ceil(radius));
    int cx = FloorToInt(center.x), cy = FloorToInt(center.y), cz = FloorToInt(center.z);
    for (int y = cy - r; y <= cy + r; ++y)
        for (int z = cz - r; z <= cz + r; ++z)
            for (int x = cx - r; x <= cx + r; ++x) {
                glm::dvec3 c(x + 0.5, y + 0.5, z + 0.5);
                double d = glm::length(glm::dvec3(c - center));
                if (d > radius) continue;
                Chunk* chunk = _store.Find(ChunkCoord::OfCell(x, y, z));
                if (!chunk || !chunk->generated) continue;
                int index = LocalIndex(x, y, z);
                const VoxelDefinition* def = _content->Voxel(chunk->TypeAt(index));
                if (!def || def->IsWater()) continue;
                int amount = std::max(1, static_cast<int>(std::lround(damage * (1.0 - d / radius))));
                int left = GetResistancePointsLeft(*chunk, index);
                BeforeChange(*chunk);
                if (amount >= left) {
                    chunk->Set(index, MakeCell(EMPTY_VOXEL));
                    chunk->SetDamage(index, 0);
                    chunk->SetTint(index, WHITE_TINT);
                    ++broken;
                } else {
                    chunk->SetDamage(index, static_cast<std::uint16_t>(def->resistancePoints - (left - amount)));
                }
                damaged.push_back({chunk, index});
                const auto at = std::find(changed.begin(), changed.end(), chunk);
                if (at == changed.end()) {
                    changed.push_back(chunk);
                    readers.push_back(CellReaders(index));
                } else {
                    readers[static_cast<std::size_t>(at - changed.begin())] |= CellReaders(index);
                }
            }
    for (std::size_t i = 0; i < changed.size(); ++i) RequestRedraw(*changed[i], readers[i]);
    if (effects.raiseEvents)
        for (auto& [chunk, index] : damaged) voxelDamaged.Invoke(*chunk, index);
    for (Chunk* chunk : changed) NoteChange(*chunk, effects.raiseEvents);
    return broken;
}

// Walks the grid cell by cell, always crossing the nearest cell border next, so no cell is skipped
// whatever the angle. The hit is cleared first, so after a miss or a rejected input it holds no
// old data.
bool VoxelWorld::RayCast(const glm::dvec3& origin, const glm::vec3& direction, double maxDistance, VoxelHitInfo& hit,
                         const RayCastOptions& options) const {
    hit = {};
    glm::dvec3 dir(direction);
    double len = glm::length(dir);
    if (!(len > 1e-9) || !(maxDistance > 0) || !std::isfinite(len) || !(std::fabs(origin.x) < CELL_LIMIT / 2) ||
        !(std::fabs(origin.y) < CELL_LIMIT / 2) || !(std::fabs(origin.z) < CELL_LIMIT / 2))
        return false;
    // With a unit direction, `t` is the distance in world units and can be compared directly with
    // `maxDistance`.
    dir /= len;
    maxDistance = std::min(maxDistance, 4096.0);
    int x = FloorToInt(origin.x), y = FloorToInt(origin.y), z = FloorToInt(origin.z);
    const int sx = dir.x > 0 ? 1 : -1, sy = dir.y > 0 ? 1 : -1, sz = dir.z > 0 ? 1 : -1;
    // Distance along the ray to the first border on one axis: the upper edge when stepping up, the
    // lower when stepping down. From 2.25 with direction 0.5 it is (3 - 2.25) / 0.5 = 1.5, then 2
    // more per cell. An axis the ray does not move on gets 1e300 and is never chosen.
    auto first = [](double o, double d, int cell, int step) {
        if (d == 0) return 1e300;
        double edge = step > 0 ? cell + 1.0 : static_cast<double>(cell);
        return (edge - o) / d;
    };
    double tMaxX = first(origin.x, dir.x, x, sx), tMaxY = first(origin.y, dir.y, y, sy), tMaxZ = first(origin.z, dir.z, z, sz);
    const double dX = dir.x != 0 ? std::fabs(1.0 / dir.x) : 1e300, dY = dir.y != 0 ? std::fabs(1.0 / dir.y) : 1e300,
                 dZ = dir.z != 0 ? std::fabs(1.0 / dir.z) : 1e300;
    double t = 0;
    glm::vec3 normal(0, 0, 0);
    Chunk* chunk = nullptr;
    // No cell maps to this chunk coordinate, so the first pass always does a lookup; later ones do
    // so only when the ray enters another chunk.
    ChunkCoord cached{INT32_MIN, 0, 0};
    while (t <= maxDistance) {
        ChunkCoord cc = ChunkCoord::OfCell(x, y, z);
        if (!(cc == cached)) {
            chunk = _store.Find(cc);
            cached = cc;
        }
        if (chunk && chunk->generated) {
            int index = LocalIndex(x, y, z);
            VoxelTypeId type = chunk->TypeAt(index);
            if (type != EMPTY_VOXEL) {
                const VoxelDefinition* def = _content->Voxel(type);
                // Water and voxels below the asked opacity let the ray pass on.
                if (def && !def->IsWater() && def->opacity >= options.minOpacity) {
                    hit.hit = true;
                    hit.chunk = chunk;
                    hit.chunkCoord = cc;
                    hit.voxelIndex = index;
                    hit.voxel = def;
                    hit.voxelCenter = {x + 0.5, y + 0.5, z + 0.5};
                    hit.point = origin + dir * t;
                    // The normal faces back along the last step. It stays zero when the ray starts
                    // inside the voxel it hits, where the distance is 0 too.
                    hit.normal = normal;
                    hit.distance = t;
                    break;
                }
            }
        }
        if (tMaxX < tMaxY && tMaxX < tMaxZ) {
            x += sx;
            t = tMaxX;
            tMaxX += dX;
            normal = {static_cast<float>(-sx), 0, 0};
        } else if (tMaxY < tMaxZ) {
            y += sy;
            t = tMaxY;
            tMaxY += dY;
            normal = {0, static_cast<float>(-sy), 0};
        } else {
            z += sz;
            t = tMaxZ;
            tMaxZ += dZ;
            normal = {0, 0, static_cast<float>(-sz)};
        }
    }
    // Colliders are searched only as far as the voxel hit, so the nearer of the two wins, and a
    // collider at equal distance replaces the voxel.
    if (options.colliderMode != ColliderMode::IgnoreColliders && _colliderCaster) {
        VoxelHitInfo other;
        double reach = hit.hit ? hit.distance : maxDistance;
        if (_colliderCaster(origin, glm::vec3(dir), reach, options, other) && other.hit && other.distance <= reach) {
            hit = other;
            hit.voxelIndex = -1;
            hit.chunk = nullptr;
        }
    }
    return hit.hit;
}

bool VoxelWorld::VoxelOverlapsObjects(const glm::dvec3& pos, const VoxelDefinition* type, int rotation,
                                      const qs::Transform* ignore) const {
    if (!type || !type->IsSolid()) return false;
    glm::dvec3 lo(FloorToInt(pos.x), FloorToInt(pos.y), FloorToInt(pos.z));
    // Colliders on the physics voxel layer (bodies of players and creatures).
    {
        qs::PhysicsWorld& physics = qs::PhysicsWorld::Of(runtime());
        qs::QueryOptions q;
        q.layerMask = qs::LayerBit(physics.settings.voxelLayer);
        q.hitVoxels = false;
        q.ignoreRoot = ignore;
        qs::Collider* found[1];
        const glm::vec3 centre = glm::vec3(lo + glm::dvec3(0.5) + glm::dvec3(pivotOffset.x, 0, pivotOffset.z));
        const glm::quat turn = glm::angleAxis(glm::radians(90.0f * static_cast<float>(rotation & 3)), glm::vec3(0, 1, 0));
        // A hair smaller than the cell, so a body standing on the face beside it does not count.
        if (physics.OverlapBox(centre, glm::vec3(0.499f), turn, found, q) > 0) return true;
    }
    glm::dvec3 hi = lo + glm::dvec3(1);
    constexpr double EPS = 1e-3;
    for (const auto& h : _tracked) {
        const VoxelWorldObject* o = h.Get();
        if (!o || !o->onVoxelLayer || !o->isActiveAndEnabled()) continue;
        if (ignore && (&o->transform() == ignore || o->transform().IsChildOf(*ignore))) continue;
        glm::dvec3 c = glm::dvec3(o->transform().position()) - glm::dvec3(pivotOffset.x, 0, pivotOffset.z) + glm::dvec3(o->boundsCenter);
        glm::dvec3 e(o->boundsHalfSize);
        if (c.x + e.x > lo.x + EPS && c.x - e.x < hi.x - EPS && c.y + e.y > lo.y + EPS && c.y - e.y < hi.y - EPS &&
            c.z + e.z > lo.z + EPS && c.z - e.z < hi.z - EPS)
            return true;
    }
    return false;
}

void VoxelWorld::UpdateCrosshair(const glm::dvec3& origin, const glm::vec3& forward, double range) {
    RayCast(origin, forward, range, crosshairHit);
}

// Gives the y of the top face of the highest voxel in the column, searching downwards and ignoring
// plants drawn as crossed quads. The y of `pos` is not used.
double VoxelWorld::GetTerrainHeight(const glm::dvec3& pos, bool includeWater) const {
    int x = FloorToInt(pos.x), z = FloorToInt(pos.z);
    auto fromGenerator = [&] {
        int h = _generator ? _generator->Sample(x, z).height : 0;
        return static_cast<double>(includeWater ? std::max(h, _world.waterLevel) : h);
    };
    for (int cy = _world.maxChunkY; cy >= _world.minChunkY; --cy) {
        Chunk* chunk = _store.Find(ChunkCoord::OfCell(x, cy * 16, z));
        // One chunk that is not generated could hide the real top, so the generator's height
        // answers for the whole column; edits lower down are then not counted.
        if (!chunk || !chunk->generated) return fromGenerator();
        if (chunk->IsEmpty()) continue;
        for (int ly = 15; ly >= 0; --ly) {
            const VoxelDefinition* def = _content->Voxel(chunk->TypeAt(VoxelIndex(x & 15, ly, z & 15)));
            if (!def || def->renderType == RenderType::CrossedQuad) continue;
            if (def->IsWater() && !includeWater) continue;
            // The +1 turns a cell into its top face: chunk 2, local y 5 gives 32 + 5 + 1 = 38.
            return cy * 16.0 + ly + 1;
        }
    }
    return _world.minChunkY * 16.0;
}

bool VoxelWorld::IsWaterAt(const glm::dvec3& pos) const {
    Chunk* chunk = nullptr;
    Cell c = GetVoxel(pos, &chunk);
    if (chunk && chunk->generated) {
        const VoxelDefinition* def = _content->Voxel(CellType(c));
        return def && def->IsWater();
    }
    int y = FloorToInt(pos.y);
    // Without voxels to read, water fills the cells from the terrain height up to the water level:
    // height 20 and level 24 make cells 20 to 23 water.
    return _generator && y < _world.waterLevel && y >= _generator->Sample(FloorToInt(pos.x), FloorToInt(pos.z)).height;
}

// The column's surface with water minus its surface without: 24 - 20 = 4, and 0 on dry land.
double VoxelWorld::GetWaterDepth(const glm::dvec3& pos) const {
    return std::max(0.0, GetTerrainHeight(pos, true) - GetTerrainHeight(pos, false));
}

const BiomeDefinition* VoxelWorld::GetBiome(const glm::dvec3& pos) const {
    if (!_generator) return nullptr;
    int b = _generator->Sample(FloorToInt(pos.x), FloorToInt(pos.z)).biome;
    return _content->Biome(b);
}

// Starts at 15 and subtracts the opacity of each voxel straight above; the cell itself is not
// counted and light does not spread sideways. Chunks that are not generated block nothing.
int VoxelWorld::GetLightLevel(const glm::dvec3& pos) const {
    int x = FloorToInt(pos.x), y = FloorToInt(pos.y), z = FloorToInt(pos.z);
    int light = 15;
    for (int wy = y + 1; wy < (_world.maxChunkY + 1) * 16 && light > 0; ++wy) {
        Chunk* chunk = _store.Find(ChunkCoord::OfCell(x, wy, z));
        if (!chunk || !chunk->generated) continue;
        if (chunk->IsEmpty()) {
            // Jumps to the last cell of the empty chunk, and the loop's increment enters the next:
            // 35 becomes 47, then 48.
            wy |= 15;
            continue;
        }
        if (const VoxelDefinition* def = _content->Voxel(chunk->TypeAt(LocalIndex(x, wy, z)))) light -= def->opacity;
    }
    return std::max(0, light);
}

float VoxelWorld::GetRandomValue(const glm::dvec3& pos) const {
    // Quantised to 1/1024 unit, so the same position gives the same value on every peer.
    auto q = [](double v) { return static_cast<std::int32_t>(static_cast<std::int64_t>(std::floor(v * 1024.0))); };
    return HashToUnit(Hash3(q(pos.x), q(pos.y), q(pos.z), static_cast<std::uint32_t>(_world.seed)));
}

// Advances `_rng`, so results depend on the order of calls, unlike GetRandomValue, which depends
// only on position and seed.
std::uint32_t VoxelWorld::RandomNext() {
    // PCG-style step: a 64-bit LCG with an xorshift-rotate output.
    _rng = _rng * 6364136223846793005ull + 1442695040888963407ull;
    auto xorshifted = static_cast<std::uint32_t>(((_rng >> 18u) ^ _rng) >> 27u);
    auto rot = static_cast<std::uint32_t>(_rng >> 59u);
    // The mask keeps the left shift below 32 when `rot` is 0, as a shift by the full width is
    // undefined.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int VoxelWorld::RandomInt(int maxExclusive) {
    if (maxExclusive <= 0) return 0;
    // Scales the 32-bit value into the range by taking the high half of the product, with no
    // modulo: 2^31 with a maximum of 6 gives 3.
    return static_cast<int>((static_cast<std::uint64_t>(RandomNext()) * static_cast<std::uint64_t>(maxExclusive)) >> 32);
}

int VoxelWorld::RandomRange(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    return min + RandomInt(maxExclusive - min);
}

float VoxelWorld::RandomFloat() { return HashToUnit(RandomNext()); }

// Physics and path searches ask cell after cell of the same few chunks: the last chunk looked up
// is kept until the store adds or drops one.
Chunk* VoxelWorld::SolidsChunk(ChunkCoord c) const {
    if (_solidsCache.revision != _store.revision() || !_solidsCache.valid || !(_solidsCache.coord == c)) {
        _solidsCache = {c, _store.Find(c), _store.revision(), true};
    }
    return _solidsCache.chunk;
}

bool VoxelWorld::IsSolid(int x, int y, int z) const {
    Chunk* chunk = SolidsChunk(ChunkCoord::OfCell(x, y, z));
    if (!chunk || !chunk->generated) return false;
    const VoxelDefinition* def = _content->Voxel(chunk->TypeAt(LocalIndex(x, y, z)));
    return def && def->IsSolid();
}

bool VoxelWorld::IsWater(int x, int y, int z) const {
    Chunk* chunk = SolidsChunk(ChunkCoord::OfCell(x, y, z));
    if (!chunk || !chunk->generated) return false;
    const VoxelDefinition* def = _content->Voxel(chunk->TypeAt(LocalIndex(x, y, z)));
    return def && def->IsWater();
}

bool VoxelWorld::IsNavigable(int x, int y, int z) const {
    Chunk* chunk = SolidsChunk(ChunkCoord::OfCell(x, y, z));
    return chunk && chunk->navigable;
}

}  // namespace qs::voxel
