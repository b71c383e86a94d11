/*
 * Builds a chunk from noise and hashes of world coordinates, without reading neighbouring chunks.
 * Sample turns a column into height, moisture and biome, and ColumnOf keeps the samples and trees
 * of one chunk column per thread. Generate uses their extremes to fill chunks of plain sky or deep
 * ground at once; otherwise it lays ground and water, then plants, then trees. That order matters,
 * because leaves go only into empty cells while trunks also replace plants and leaves.
 */
#include "voxel/terrain_generator.h"

#include "voxel/content_catalogue.h"
#include "voxel/noise.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace qs::voxel {

namespace {
constexpr std::uint32_t MOISTURE_SALT = 0x51ED270Bu;
constexpr std::uint32_t TREE_SALT = 0xA511E9B3u;
constexpr std::uint32_t PLANT_SALT = 0x63D83595u;
constexpr int LEAF_RADIUS = 2;
}  // namespace

namespace {
// Ids given out start at 1, so a thread's fresh memo, whose generator is 0, matches no generator.
std::atomic<std::uint64_t> nextGeneratorId{0};
}

TerrainGenerator::TerrainGenerator(const WorldDefinition& world, const ContentCatalogue& content)
    : _id(nextGeneratorId.fetch_add(1) + 1), _world(world), _seed(static_cast<std::uint32_t>(world.seed)) {
    for (const auto& b : content.biomes()) _biomes.push_back(b);
    const VoxelDefinition* water = content.Voxel(world.waterVoxel);
    const VoxelDefinition* deep = content.Voxel(world.deepVoxel);
    _water = water ? water->id : EMPTY_VOXEL;
    _deep = deep ? deep->id : EMPTY_VOXEL;
    for (const auto& d : world.details) {
        // The lower bound of 5 keeps g - 2 positive in CollectTrees, where it is a divisor. With
        // several Trees details the last one sets the grid.
        if (d.kind == DetailKind::Trees) _treeGrid = std::clamp(static_cast<int>(d.params.empty() ? 7 : d.params[0]), 5, 64);
        if (d.kind == DetailKind::Plants) _plants = true;
    }
    for (const auto& b : _biomes) {
        if (b.plantId != EMPTY_VOXEL) _soft.push_back(b.plantId);
        if (b.leavesId != EMPTY_VOXEL) _soft.push_back(b.leavesId);
    }
}

float TerrainGenerator::Height(int x, int z) const {
    float h = 0;
    const float fx = static_cast<float>(x) + 0.5f, fz = static_cast<float>(z) + 0.5f;
    // Steps run in the order of the definition, and order counts: Constant discards the height so
    // far, Floor only raises it, and the others add to or subtract from it.
    for (const auto& s : _world.terrain) {
        switch (s.operation) {
            case TerrainOperation::Constant: h = static_cast<float>(s.Param(0)); break;
            case TerrainOperation::Noise: {
                float scale = std::max(1.0f, static_cast<float>(s.Param(0, 64)));
                int octaves = std::clamp(static_cast<int>(s.Param(2, 4)), 1, 8);
                // Going through a signed 64-bit integer lets a negative parameter wrap; converting
                // a negative floating value straight to unsigned is undefined.
                auto salt = static_cast<std::uint32_t>(static_cast<std::int64_t>(s.Param(3)));
                h += FractalNoise2(fx / scale, fz / scale, octaves, _seed + salt * 0x2545F491u) *
                     static_cast<float>(s.Param(1, 8));
                break;
            }
            case TerrainOperation::Island: {
                float radius = static_cast<float>(s.Param(0)), slope = static_cast<float>(s.Param(1));
                float d = std::sqrt(fx * fx + fz * fz);
                // Distance is measured from the world origin. With radius 100 and slope 0.5, a
                // column 120 away sinks by 10.
                if (d > radius) h -= (d - radius) * slope;
                break;
            }
            case TerrainOperation::Ridges: {
                float scale = std::max(1.0f, static_cast<float>(s.Param(0, 128)));
                float threshold = std::clamp(static_cast<float>(s.Param(2, 0.6)), 0.0f, 0.99f);
                float n = FractalNoise2(fx / scale, fz / scale, 3, _seed ^ 0x3C6EF372u);
                // Ridges rise where the noise is near 0. With threshold 0.6 and height 24, n = 0.2
                // gives r = 0.8 and adds (0.2 / 0.4) * 24 = 12. The clamp to 0.99 keeps the
                // divisor above 0.
                float r = 1.0f - std::fabs(n);
                if (r > threshold) h += (r - threshold) / (1.0f - threshold) * static_cast<float>(s.Param(1, 24));
                break;
            }
            case TerrainOperation::Floor: h = std::max(h, static_cast<float>(s.Param(0))); break;
        }
    }
    return h;
}

ColumnSample TerrainGenerator::Sample(int x, int z) const {
    ColumnSample c;
    // floor, not a plain cast, so that -0.5 becomes -1 and heights round the same way on both
    // sides of 0.
    c.height = static_cast<int>(std::floor(Height(x, z)));
    float scale = static_cast<float>(_world.moistureScale);
    c.moisture = FractalNoise2((static_cast<float>(x) + 0.5f) / scale, (static_cast<float>(z) + 0.5f) / scale, 3,
                               _seed ^ MOISTURE_SALT) * 0.5f + 0.5f;
    double rel = c.height - _world.waterLevel;
    // The first matching rule wins, so overlapping rules depend on their order. The height range
    // excludes its upper end, while the moisture range includes both.
    for (const auto& r : _world.biomes)
        if (r.biomeIndex >= 0 && rel >= r.minHeight && rel < r.maxHeight && c.moisture >= r.minMoisture &&
            c.moisture <= r.maxMoisture) {
            c.biome = r.biomeIndex;
            break;
        }
    return c;
}

void TerrainGenerator::CollectTrees(int x0, int z0, std::vector<Tree>& out) const {
    if (_treeGrid == 0) return;
    const int g = _treeGrid;
    // Division that rounds down for negative values too: with g = 7, -1 and -7 fall in cell -1 and
    // -8 in cell -2.
    auto gridOf = [g](int v) { return v >= 0 ? v / g : -((-v + g - 1) / g); };
    // The range is widened by LEAF_RADIUS because a tree rooted in a neighbouring chunk can reach
    // into this one with its leaves.
    int gx0 = gridOf(x0 - LEAF_RADIUS), gx1 = gridOf(x0 + CHUNK_SIZE - 1 + LEAF_RADIUS);
    int gz0 = gridOf(z0 - LEAF_RADIUS), gz1 = gridOf(z0 + CHUNK_SIZE - 1 + LEAF_RADIUS);
    for (int gz = gz0; gz <= gz1; ++gz)
        for (int gx = gx0; gx <= gx1; ++gx) {
            // One hash per grid cell decides everything about its tree, so each chunk the tree
            // touches works out the same one.
            std::uint32_t h = Hash2(gx, gz, _seed ^ TREE_SALT);
            // Keeping trunks off the cell border keeps two trees' leaves from touching.
            int tx = gx * g + 1 + static_cast<int>(h % static_cast<std::uint32_t>(g - 2));
            // With g = 7 the offset runs from 1 to 5.
            int tz = gz * g + 1 + static_cast<int>((h >> 8) % static_cast<std::uint32_t>(g - 2));
            ColumnSample c = Sample(tx, tz);
            const BiomeDefinition* b = Biome(c.biome);
            if (!b || b->treeDensity <= 0 || b->trunkId == EMPTY_VOXEL) continue;
            if (c.height <= _world.waterLevel) continue;
            // The hash is mixed again for this roll, so that the chance of a tree is not tied
            // directly to the bits that place it.
            if (HashToUnit(HashMix(h ^ 0x1B873593u)) >= b->treeDensity) continue;
            int trunk = b->treeHeight + static_cast<int>((h >> 20) % 3u);
            out.push_back({tx, tz, c.height, trunk, b->trunkId, b->leavesId});
        }
}

const TerrainGenerator::Column& TerrainGenerator::ColumnOf(int cx, int cz, bool withTrees) const {
    // A memo, not shared state: the answer is the same pure function of (definition, column),
    // only not computed again for the next chunk of the same column on this thread.
    static thread_local Column memo;
    // The returned reference points into the memo, so a call for another column on this thread
    // overwrites what it shows.
    if (memo.generator != _id || memo.cx != cx || memo.cz != cz) {
        memo.generator = _id;
        memo.cx = cx;
        memo.cz = cz;
        memo.treesKnown = false;
        memo.trees.clear();
        memo.minH = 1 << 30;
        memo.maxH = -(1 << 30);
        memo.maxDepth = 0;
        const int x0 = cx * CHUNK_SIZE, z0 = cz * CHUNK_SIZE;
        for (int z = 0; z < CHUNK_SIZE; ++z)
            for (int x = 0; x < CHUNK_SIZE; ++x) {
                ColumnSample& c = memo.cols[z * CHUNK_SIZE + x];
                c = Sample(x0 + x, z0 + z);
                memo.minH = std::min(memo.minH, c.height);
                memo.maxH = std::max(memo.maxH, c.height);
                if (const BiomeDefinition* b = Biome(c.biome)) memo.maxDepth = std::max(memo.maxDepth, b->subsurfaceDepth);
            }
    }
    // Trees are collected only on request, and a flag marks them as known because an empty list is
    // a valid answer.
    if (withTrees && !memo.treesKnown) {
        CollectTrees(cx * CHUNK_SIZE, cz * CHUNK_SIZE, memo.trees);
        memo.treesKnown = true;
    }
    return memo;
}

void TerrainGenerator::Generate(Chunk& out) const {
    const ChunkCoord cc = out.coord();
    const int x0 = cc.x * CHUNK_SIZE, y0 = cc.y * CHUNK_SIZE, z0 = cc.z * CHUNK_SIZE;
    out.ClearExtras();

    const Column* column = &ColumnOf(cc.x, cc.z, false);
    const int minH = column->minH, maxH = column->maxH, maxDepth = column->maxDepth;
    int top = std::max(maxH + 1, _world.waterLevel);  // + 1: plants stand on the surface
    // A chunk wholly below the lowest surface has no open cells for leaves, so it skips the cost
    // of collecting trees.
    if (y0 + CHUNK_SIZE > minH) {
        column = &ColumnOf(cc.x, cc.z, true);
        // The topmost leaf is one above the crown and top is exclusive: base 10 and trunk 5 put
        // the crown at 15, the last leaf at 16 and top at 17.
        for (const Tree& t : column->trees) top = std::max(top, t.base + t.trunk + LEAF_RADIUS);
    }
    const ColumnSample* cols = column->cols;
    const std::vector<Tree>& trees = column->trees;
    // This looks at the ground alone; such a chunk may still hold water, plants or trees.
    out.aboveTerrain = y0 >= maxH;
    if (y0 >= top) {
        out.Fill(MakeCell(EMPTY_VOXEL));
        return;
    }
    // With minH 40 and maxDepth 3 the lowest subsurface cell is at 36, so a chunk whose last cell
    // is at 35 or lower is all deep.
    if (y0 + CHUNK_SIZE <= minH - maxDepth - 1) {
        out.Fill(MakeCell(_deep));
        return;
    }

    Cell* cells = out.MutableCells();
    const Cell water = MakeCell(_water), deep = MakeCell(_deep), air = MakeCell(EMPTY_VOXEL);
    for (int z = 0; z < CHUNK_SIZE; ++z)
        for (int x = 0; x < CHUNK_SIZE; ++x) {
            const ColumnSample& c = cols[z * CHUNK_SIZE + x];
            const BiomeDefinition* b = Biome(c.biome);
            Cell surface = b ? MakeCell(b->surfaceId) : deep;
            Cell sub = b ? MakeCell(b->subsurfaceId) : deep;
            int depth = b ? b->subsurfaceDepth : 0;
            for (int y = 0; y < CHUNK_SIZE; ++y) {
                int wy = y0 + y;
                Cell v;
                // For height 10 and depth 3, cell 9 is surface, 6 to 8 are subsurface and 5
                // downwards is deep. From 10 up it is water below the water level and air above.
                if (wy >= c.height) v = wy < _world.waterLevel ? water : air;
                else if (wy == c.height - 1) v = surface;
                else if (wy >= c.height - 1 - depth) v = sub;
                else v = deep;
                cells[VoxelIndex(x, y, z)] = v;
            }
            // A plant stands in the cell at c.height, which is under water when the height is
            // below the water level.
            if (_plants && b && b->plantId != EMPTY_VOXEL && c.height >= _world.waterLevel) {
                int py = c.height - y0;
                if (py >= 0 && py < CHUNK_SIZE &&
                    HashToUnit(Hash2(x0 + x, z0 + z, _seed ^ PLANT_SALT)) < b->plantDensity)
                    cells[VoxelIndex(x, py, z)] = MakeCell(b->plantId);
            }
        }

    // Takes world coordinates and drops what lies outside this chunk, so a tree across a border is
    // drawn in full by each chunk and every one keeps its own part.
    auto put = [&](int wx, int wy, int wz, VoxelTypeId type, bool overwritePlants) {
        int lx = wx - x0, ly = wy - y0, lz = wz - z0;
        if (lx < 0 || ly < 0 || lz < 0 || lx >= CHUNK_SIZE || ly >= CHUNK_SIZE || lz >= CHUNK_SIZE) return;
        Cell& cell = cells[VoxelIndex(lx, ly, lz)];
        VoxelTypeId cur = CellType(cell);
        if (cur == EMPTY_VOXEL || (overwritePlants && IsSoft(cur))) cell = MakeCell(type);
    };
    for (const Tree& t : trees) {
        int crown = t.base + t.trunk;
        for (int dy = -LEAF_RADIUS; dy <= 1; ++dy)
            for (int dz = -LEAF_RADIUS; dz <= LEAF_RADIUS; ++dz)
                for (int dx = -LEAF_RADIUS; dx <= LEAF_RADIUS; ++dx) {
                    // The distance left for dx and dz shrinks away from the crown: 3 at dy = 0,
                    // but 1 at dy = 1, where upward steps count double, and 1 at dy = -2.
                    int r = (dx < 0 ? -dx : dx) + (dz < 0 ? -dz : dz) + (dy > 0 ? 2 * dy : -dy);
                    if (r <= LEAF_RADIUS + 1 && t.leavesId != EMPTY_VOXEL) put(t.x + dx, crown + dy, t.z + dz, t.leavesId, false);
                }
        // Placed after the leaves so that the trunk can cut through them, and through a plant
        // standing at its base.
        for (int y = t.base; y < crown; ++y) put(t.x, y, t.z, t.trunkId, true);
    }
    out.Compact();
}

}  // namespace qs::voxel
