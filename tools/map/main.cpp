// quarrystead-map: renders a top-down picture of the island a world definition and seed make
// (height shading, water, biome colours), and with --hash prints one hash over every voxel of the
// mapped region, which is the same for any --threads.
#include "engine/log.h"
#include "voxel/content_catalogue.h"
#include "voxel/region_hash.h"
#include "voxel/terrain_generator.h"
#include "voxel/worker_pool.h"

#include <CLI/CLI.hpp>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using namespace qs::voxel;

int main(int argc, char** argv) {
    CLI::App app{"Quarrystead map: a top-down picture of a generated island"};
    std::string worldName, out = "map.png", assets = QS_SOURCE_DIR "/assets/voxel";
    long long seed = 0;
    bool seedGiven = false, hash = false, list = false;
    int size = 512, threads = 0;
    app.add_option("--world", worldName, "world definition to generate");
    app.add_option("--seed", seed, "seed (default: the definition's own)")->each([&](const std::string&) { seedGiven = true; });
    app.add_option("--out", out, "PNG file to write");
    app.add_option("--size", size, "edge of the mapped square, in voxels, centred on the island")->check(CLI::Range(16, 8192));
    app.add_option("--threads", threads, "generation threads (0: every core but one)")->check(CLI::Range(0, 256));
    app.add_flag("--hash", hash, "print one hash over every voxel of the mapped region");
    app.add_flag("--list-worlds", list, "print the world definitions and exit");
    app.add_option("--assets", assets, "folder of the voxel content JSON");
    CLI11_PARSE(app, argc, argv);

    qs::Log log("map", true);
    auto content = ContentCatalogue::LoadFolder(assets, log);
    if (list) {
        for (const auto& w : content->worlds()) {
            std::printf("%s  seed %d  water level %d  chunks y %d..%d  steps:", w.name.c_str(), w.seed, w.waterLevel,
                        w.minChunkY, w.maxChunkY);
            for (const auto& s : w.terrain) {
                std::printf(" %s(", TerrainOperationName(s.operation));
                for (std::size_t i = 0; i < s.params.size(); ++i) std::printf(i ? ", %g" : "%g", s.params[i]);
                std::printf(")");
            }
            std::printf("\n");
        }
        return 0;
    }
    if (worldName.empty()) {
        std::fprintf(stderr, "--world is required (see --list-worlds)\n");
        return 2;
    }
    const WorldDefinition* def = content->World(worldName);
    if (!def) {
        std::fprintf(stderr, "no world definition named '%s' (see --list-worlds)\n", worldName.c_str());
        return 2;
    }
    WorldDefinition world = *def;
    if (seedGiven) {
        if (seed < INT32_MIN || seed > INT32_MAX) {
            std::fprintf(stderr, "--seed must fit in 32 bits\n");
            return 2;
        }
        world.seed = static_cast<std::int32_t>(seed);
    }
    TerrainGenerator gen(world, *content);

    const int chunksAcross = (size + 15) / 16, half = chunksAcross / 2;
    const int layers = world.maxChunkY - world.minChunkY + 1;
    std::vector<Chunk> chunks;
    chunks.reserve(static_cast<std::size_t>(chunksAcross) * chunksAcross * layers);
    for (int y = 0; y < layers; ++y)
        for (int z = 0; z < chunksAcross; ++z)
            for (int x = 0; x < chunksAcross; ++x) chunks.emplace_back(ChunkCoord{x - half, y + world.minChunkY, z - half});
    auto at = [&](int x, int y, int z) -> Chunk& {
        return chunks[(static_cast<std::size_t>(y) * chunksAcross + z) * chunksAcross + x];
    };
    const auto start = std::chrono::steady_clock::now();
    {
        WorkerPool pool(threads);
        // One job per chunk column; every chunk is written by exactly one job.
        for (int z = 0; z < chunksAcross; ++z)
            for (int x = 0; x < chunksAcross; ++x)
                pool.Submit([&, x, z] {
                    for (int y = 0; y < layers; ++y) gen.Generate(at(x, y, z));
                });
        pool.WaitIdle();
        std::fprintf(stderr, "%zu chunks on %d threads in %.2f s\n", chunks.size(), pool.threadCount(),
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }

    if (hash) {
        RegionHash h;
        for (const Chunk& c : chunks) h.Add(c);
        std::printf("%016llx\n", static_cast<unsigned long long>(h.value()));
    }

    const int px = chunksAcross * 16;
    std::vector<int> top(static_cast<std::size_t>(px) * px), ground(top.size());
    std::vector<VoxelTypeId> topType(top.size());
    for (int z = 0; z < px; ++z)
        for (int x = 0; x < px; ++x) {
            int t = world.minChunkY * 16, g = t;
            VoxelTypeId type = EMPTY_VOXEL;
            bool found = false;
            for (int y = layers * 16 - 1; y >= 0 && !found; --y) {
                const Chunk& c = at(x >> 4, y >> 4, z >> 4);
                VoxelTypeId v = c.TypeAt(VoxelIndex(x & 15, y & 15, z & 15));
                if (v == EMPTY_VOXEL) continue;
                const VoxelDefinition* d = content->Voxel(v);
                if (d && d->renderType == RenderType::CrossedQuad) continue;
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
    std::vector<unsigned char> rgb(static_cast<std::size_t>(px) * px * 3);
    const VoxelDefinition* water = content->Voxel(world.waterVoxel);
    for (int z = 0; z < px; ++z)
        for (int x = 0; x < px; ++x) {
            std::size_t i = static_cast<std::size_t>(z) * px + x;
            int wx = x - half * 16, wz = z - half * 16;
            float r, g, b;
            if (water && topType[i] == water->id) {
                float depth = std::clamp(static_cast<float>(top[i] - ground[i]) / 20.0f, 0.0f, 1.0f);
                r = 0.25f - 0.15f * depth, g = 0.55f - 0.3f * depth, b = 0.85f - 0.3f * depth;
            } else {
                const BiomeDefinition* biome = gen.Biome(gen.Sample(wx, wz).biome);
                std::uint32_t c = biome ? biome->mapColor : 0x808080;
                r = ((c >> 16) & 0xFF) / 255.0f, g = ((c >> 8) & 0xFF) / 255.0f, b = (c & 0xFF) / 255.0f;
                const VoxelDefinition* d = content->Voxel(topType[i]);
                if (d && d->renderType == RenderType::Cutout) r *= 0.55f, g *= 0.75f, b *= 0.55f;  // tree crowns
                float lift = std::clamp(static_cast<float>(top[i] - world.waterLevel) / 80.0f, 0.0f, 1.0f);
                float west = x > 0 ? static_cast<float>(top[i - 1]) : static_cast<float>(top[i]);
                float north = z > 0 ? static_cast<float>(top[i - px]) : static_cast<float>(top[i]);
                float shade = std::clamp(0.85f + 0.25f * lift + 0.06f * ((top[i] - west) + (top[i] - north)), 0.4f, 1.3f);
                r *= shade, g *= shade, b *= shade;
            }
            rgb[i * 3 + 0] = static_cast<unsigned char>(std::clamp(r, 0.0f, 1.0f) * 255.0f);
            rgb[i * 3 + 1] = static_cast<unsigned char>(std::clamp(g, 0.0f, 1.0f) * 255.0f);
            rgb[i * 3 + 2] = static_cast<unsigned char>(std::clamp(b, 0.0f, 1.0f) * 255.0f);
        }
    if (!stbi_write_png(out.c_str(), px, px, 3, rgb.data(), px * 3)) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    std::fprintf(stderr, "wrote %s (%d x %d)\n", out.c_str(), px, px);
    return 0;
}
