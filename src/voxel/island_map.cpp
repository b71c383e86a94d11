/*
 * Builds a top-down picture of a square region by generating its chunks, laying saved edits over
 * them and turning voxel columns into pixels. The stages run in a fixed order, with the worker
 * pool drained after each threaded one: generation, edits, optional hash, column scan, colouring.
 * The scan leaves heights and surface types in arrays with one cell per column, and colouring
 * works from those instead of the voxels. Jobs of one stage write to different chunks or rows, so
 * the shared buffers need no lock.
 */
#include "voxel/island_map.h"

#include "voxel/content_catalogue.h"
#include "voxel/raw_chunk_codec.h"
#include "voxel/region_hash.h"
#include "voxel/terrain_generator.h"
#include "voxel/worker_pool.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qs::voxel {

std::uint32_t IslandMap::Pixel(int x, int z) const {
    int px = x - origin, pz = z - origin;
    if (px < 0 || pz < 0 || px >= size || pz >= size) return 0;
    // Rows follow one another with three bytes per pixel. With size 64 and origin -32, column (0,
    // 1) has px 32 and pz 33, so its red byte is at (33 * 64 + 32) * 3 = 6432.
    std::size_t i = (static_cast<std::size_t>(pz) * size + px) * 3;
    return (static_cast<std::uint32_t>(rgb[i]) << 16) | (static_cast<std::uint32_t>(rgb[i + 1]) << 8) | rgb[i + 2];
}

int IslandExtent(const TerrainGenerator& gen) {
    // Land columns sampled on rings a few voxels apart, out to the largest map; a strip of land
    // narrower than the spacing may be missed, which the margin covers.
    constexpr int STEP = 8, MARGIN = 32;
    int farthest = 0;
    // The loop goes on to the outermost ring even after one without land, so a separate islet
    // farther out still widens the map.
    for (int d = 0; d <= MAX_MAP_SIZE / 2; d += STEP) {
        const int around = std::max(1, static_cast<int>(2 * 3.14159265 * d / STEP));
        for (int i = 0; i < around; ++i) {
            const double a = 2 * 3.14159265 * i / around;
            const int x = static_cast<int>(std::lround(d * std::cos(a))), z = static_cast<int>(std::lround(d * std::sin(a)));
            if (gen.Sample(x, z).height > gen.waterLevel()) {
                farthest = d;
                break;
            }
        }
    }
    // The farthest land ring is a radius, hence the doubling: land out to 200 gives 2 * (200 + 32)
    // = 464, and no land at all gives 64.
    return std::clamp(2 * (farthest + MARGIN), 16, MAX_MAP_SIZE);
}

IslandMap RenderIslandMap(const TerrainGenerator& gen, const ContentCatalogue& content, const IslandMapSettings& settings,
                          std::vector<std::string>* errors) {
    const WorldDefinition& world = gen.world();
    IslandMap map;
    const int size = std::clamp(settings.size > 0 ? settings.size : IslandExtent(gen), 16, MAX_MAP_SIZE);
    // Rounds up to whole chunks: 100 voxels become 115 / 16 = 7 chunks, which half = 3 places from
    // -3 to 3. An even count such as 4 runs from -2 to 1.
    const int chunksAcross = (size + 15) / 16, half = chunksAcross / 2;
    const int layers = world.maxChunkY - world.minChunkY + 1;
    std::vector<Chunk> chunks;
    chunks.reserve(static_cast<std::size_t>(chunksAcross) * chunksAcross * layers);
    for (int y = 0; y < layers; ++y)
        for (int z = 0; z < chunksAcross; ++z)
            for (int x = 0; x < chunksAcross; ++x) chunks.emplace_back(ChunkCoord{x - half, y + world.minChunkY, z - half});
    // Takes array positions counted from zero, not chunk coordinates, and must match the y, z, x
    // order in which the vector was filled.
    auto at = [&](int x, int y, int z) -> Chunk& {
        return chunks[(static_cast<std::size_t>(y) * chunksAcross + z) * chunksAcross + x];
    };
    WorkerPool pool(settings.threads);
    map.threads = pool.threadCount();
    // One job per chunk column; every chunk is written by exactly one job.
    for (int z = 0; z < chunksAcross; ++z)
        for (int x = 0; x < chunksAcross; ++x)
            pool.Submit([&, x, z] {
                for (int y = 0; y < layers; ++y) gen.Generate(at(x, y, z));
            });
    // Edits must wait for this, or a generation job still running could overwrite a decoded chunk.
    pool.WaitIdle();

    if (settings.edits)
        for (const SavedChunk& edit : *settings.edits) {
            const int x = edit.coord.x + half, y = edit.coord.y - world.minChunkY, z = edit.coord.z + half;
            if (x < 0 || z < 0 || y < 0 || x >= chunksAcross || z >= chunksAcross || y >= layers) continue;
            std::string error;
            if (!RawChunkCodec::Decode(edit.raw.data(), edit.raw.size(), content, at(x, y, z), &error) && errors)
                errors->push_back("chunk " + std::to_string(edit.coord.x) + "," + std::to_string(edit.coord.y) + "," +
                                  std::to_string(edit.coord.z) + ": " + error);
        }

    // Taken after the edits so that they count, and in the vector's order, which does not depend
    // on which worker finished first.
    if (settings.hash) {
        RegionHash h;
        for (const Chunk& c : chunks) h.Add(c);
        map.hash = h.value();
    }

    const int px = chunksAcross * 16;
    std::vector<int> top(static_cast<std::size_t>(px) * px), ground(top.size());
    std::vector<VoxelTypeId> topType(top.size());
    std::vector<unsigned char> rgb(static_cast<std::size_t>(px) * px * 3);
    const VoxelDefinition* water = content.Voxel(world.waterVoxel);
    // Each pass is one job per row of 16 pixels: the colour pass reads the row above, so it
    // starts only when the scan of every row is done.
    auto scanRows = [&](int z0) {
        for (int z = z0; z < z0 + 16; ++z)
            for (int x = 0; x < px; ++x) {
                int t = world.minChunkY * 16, g = t;
                VoxelTypeId type = EMPTY_VOXEL;
                bool found = false;
                for (int y = layers * 16 - 1; y >= 0 && !found; --y) {
                    const Chunk& c = at(x >> 4, y >> 4, z >> 4);
                    VoxelTypeId v = c.TypeAt(VoxelIndex(x & 15, y & 15, z & 15));
                    if (v == EMPTY_VOXEL) continue;
                    const VoxelDefinition* d = content.Voxel(v);
                    if (d && d->renderType == RenderType::CrossedQuad) continue;
                    // The first voxel that gets here is the visible surface; the search then goes
                    // on down to the first solid one. Over a lake this gives the water surface as
                    // top and the bed as ground, while on bare solid land both are the same voxel.
                    if (type == EMPTY_VOXEL) {
                        type = v;
                        t = y + world.minChunkY * 16;
                    }
                    if (d && d->IsSolid()) {
                        g = y + world.minChunkY * 16;
                        found = true;
                    }
                }
                std::size_t i = static_cast<std::size_t>(z) * px + x;
                top[i] = t;
                ground[i] = g;
                topType[i] = type;
            }
    };
    auto colourRows = [&](int z0) {
        for (int z = z0; z < z0 + 16; ++z)
            for (int x = 0; x < px; ++x) {
                std::size_t i = static_cast<std::size_t>(z) * px + x;
                int wx = x - half * 16, wz = z - half * 16;
                float r, g, b;
                if (water && topType[i] == water->id) {
                    // A surface at 30 over a bed at 20 gives depth 0.5 and the colour (0.175,
                    // 0.40, 0.70); from 20 voxels of depth on, the colour stays at its darkest.
                    float depth = std::clamp(static_cast<float>(top[i] - ground[i]) / 20.0f, 0.0f, 1.0f);
                    r = 0.25f - 0.15f * depth, g = 0.55f - 0.3f * depth, b = 0.85f - 0.3f * depth;
                } else {
                    // The biome comes from the generator, not from the chunks, so an edit changes
                    // the height and surface type used here but not the base colour.
                    const BiomeDefinition* biome = gen.Biome(gen.Sample(wx, wz).biome);
                    std::uint32_t c = biome ? biome->mapColor : 0x808080;
                    r = ((c >> 16) & 0xFF) / 255.0f, g = ((c >> 8) & 0xFF) / 255.0f, b = (c & 0xFF) / 255.0f;
                    const VoxelDefinition* d = content.Voxel(topType[i]);
                    if (d && d->renderType == RenderType::Cutout) r *= 0.55f, g *= 0.75f, b *= 0.55f;  // tree crowns
                    float lift = std::clamp(static_cast<float>(top[i] - world.waterLevel) / 80.0f, 0.0f, 1.0f);
                    float west = x > 0 ? static_cast<float>(top[i - 1]) : static_cast<float>(top[i]);
                    float north = z > 0 ? static_cast<float>(top[i - px]) : static_cast<float>(top[i]);
                    // Ground above its west and north neighbours is lightened, ground below them
                    // darkened. With lift 0.5 and a rise of 2 over both: 0.85 + 0.125 + 0.24 =
                    // 1.215.
                    float shade = std::clamp(0.85f + 0.25f * lift + 0.06f * ((top[i] - west) + (top[i] - north)), 0.4f, 1.3f);
                    r *= shade, g *= shade, b *= shade;
                }
                // Shade can reach 1.3, so the product must be clamped before it is cast to a byte.
                rgb[i * 3 + 0] = static_cast<unsigned char>(std::clamp(r, 0.0f, 1.0f) * 255.0f);
                rgb[i * 3 + 1] = static_cast<unsigned char>(std::clamp(g, 0.0f, 1.0f) * 255.0f);
                rgb[i * 3 + 2] = static_cast<unsigned char>(std::clamp(b, 0.0f, 1.0f) * 255.0f);
            }
    };
    for (int z = 0; z < px; z += 16) pool.Submit([&, z] { scanRows(z); });
    pool.WaitIdle();
    for (int z = 0; z < px; z += 16) pool.Submit([&, z] { colourRows(z); });
    pool.WaitIdle();
    // The reported size is the rounded one: a request for 100 gives 112 pixels with origin -48.
    map.size = px;
    map.origin = -half * 16;
    map.rgb = std::move(rgb);
    map.chunks = chunks.size();
    return map;
}

}  // namespace qs::voxel
