// quarrystead-map: renders a top-down picture of the island a world definition and seed make
// (height shading, water, biome colours), or of a save's world with its edited chunks, and with
// --hash prints one hash over every voxel of the mapped region, which is the same for any --threads.
#include "engine/log.h"
#include "voxel/content_catalogue.h"
#include "voxel/island_map.h"
#include "voxel/terrain_generator.h"
#include "voxel/world_save.h"

#include <CLI/CLI.hpp>
#include <stb_image_write.h>

#include <chrono>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace qs::voxel;

int main(int argc, char** argv) {
    CLI::App app{"Quarrystead map: a top-down picture of a generated island"};
    std::string worldName, savePath, out = "map.png", assets = QS_SOURCE_DIR "/assets/voxel";
    long long seed = 0;
    bool seedGiven = false, hash = false, list = false;
    int size = 0, threads = 0;
    app.set_version_flag("--version", std::string("Quarrystead ") + QS_VERSION);
    auto* worldOption = app.add_option("--world", worldName, "world definition to generate");
    app.add_option("--seed", seed, "seed (default: the definition's own; a server draws its own at random)")
        ->each([&](const std::string&) { seedGiven = true; });
    app.add_option("--save", savePath, "a save file: draws its world (definition, seed, island shape) with its edited chunks")
        ->excludes(worldOption);
    app.add_option("--out", out, "PNG file to write");
    app.add_option("--size", size, "edge of the mapped square, in voxels, centred on the island (default: the island's extent)")
        ->check(CLI::Range(16, MAX_MAP_SIZE));
    app.add_option("--threads", threads,
                   "threads that generate the chunks and draw the picture (0: every CPU this process may use, "
                   "under its taskset or container mask, but one); the picture and --hash are the same for any number")
        ->check(CLI::Range(0, 256));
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
    std::vector<SavedChunk> edits;
    std::map<std::string, std::string> meta;
    if (!savePath.empty()) {
        std::string error;
        if (!WorldSave::Read(savePath, edits, meta, &error)) {
            std::fprintf(stderr, "cannot read the save %s: %s\n", savePath.c_str(), error.c_str());
            return 1;
        }
        worldName = meta["world"];
        if (!seedGiven) {
            seed = std::strtoll(meta["seed"].c_str(), nullptr, 10);
            seedGiven = !meta["seed"].empty();
        }
    }
    if (worldName.empty()) {
        std::fprintf(stderr, "--world or --save is required (see --list-worlds)\n");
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
    // The island shape the server set from its preferences, as the save recorded it.
    if (meta.count("islandRadius") && meta.count("islandSlope"))
        world.SetIslandParameters(std::strtod(meta["islandRadius"].c_str(), nullptr),
                                  std::strtod(meta["islandSlope"].c_str(), nullptr));
    TerrainGenerator gen(world, *content);

    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> errors;
    IslandMap map = RenderIslandMap(gen, *content, {.size = size, .threads = threads, .hash = hash, .edits = &edits}, &errors);
    for (const std::string& e : errors) std::fprintf(stderr, "edited %s; drawn as generated\n", e.c_str());
    std::fprintf(stderr, "%s seed %d: %zu chunks (%zu edited) on %d threads in %.2f s\n", world.name.c_str(), world.seed,
                 map.chunks, edits.size(), map.threads,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (hash) std::printf("%016llx\n", static_cast<unsigned long long>(map.hash));
    const int px = map.size;
    const std::vector<unsigned char>& rgb = map.rgb;
    if (!stbi_write_png(out.c_str(), px, px, 3, rgb.data(), px * 3)) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    std::fprintf(stderr, "wrote %s (%d x %d)\n", out.c_str(), px, px);
    return 0;
}
