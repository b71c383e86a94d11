// Figures of the running world: voxel ray-cast steps per second, resident memory per loaded
// chunk, stored bytes per modified chunk in a save, and the longest main-thread frame while a
// 512 x 128 x 512 region is generated, edited and saved.
#include "bench_content.h"
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "voxel/voxel_world.h"
#include "voxel/voxel_world_object.h"
#include "voxel/raw_chunk_codec.h"
#include "voxel/world_save.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace qs::voxel::bench {
namespace {

// Runs a voxel world without a game around it and reports ray-cast speed, memory per chunk and the
// longest frames while generating, editing and saving. World owns a runtime with one anchor object
// around which chunks are loaded; frames run when StepTimed is called, so each benchmark drives
// them itself until Generated holds and then takes its figures. Settings are filled in before
// SetWorld, and unloading is switched off so that the loaded chunks can reach the expected count
// and stay.
struct World {
    explicit World(int extents, std::string dataDir = "", int threads = 0) {
        RuntimeOptions o;
        o.name = "bench";
        o.consoleLog = false;
        o.dataDir = std::move(dataDir);
        rt = std::make_unique<Runtime>(o);
        GameObject& go = rt->scenes().Active().CreateObject("World");
        world = &go.AddComponent<VoxelWorld>();
        world->settings.serverMode = true;
        world->settings.workerThreads = threads;
        world->settings.unloadFarChunks = false;
        world->SetWorld(*world->content().World("Island"));
        GameObject& anchor = rt->scenes().Active().CreateObject("Anchor");
        anchor.transform().SetPosition({8, 64, 8});
        // 2 * 16 + 1 chunks across: the 512-voxel square and one more row.
        anchor.AddComponent<VoxelWorldObject>().chunkExtents = {extents, 4, extents};
        // Layers are fixed at 8: extents of 6 expect 13 * 13 * 8 = 1352 chunks, and extents of 16
        // expect 33 * 33 * 8 = 8712.
        expected = static_cast<std::size_t>(2 * extents + 1) * (2 * extents + 1) * 8;
    }
    double StepTimed() {
        auto t0 = std::chrono::steady_clock::now();
        rt->Step(1.0 / 60.0);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // Walks every chunk on each call; that cost falls outside StepTimed, so it does not count
    // towards a frame. More chunks than expected also pass.
    bool Generated() const {
        std::size_t n = 0;
        world->chunks().ForEach([&](Chunk& c) { n += c.generated ? 1 : 0; });
        return n >= expected;
    }
    void GenerateAll() {
        while (!Generated()) StepTimed();
    }
    std::unique_ptr<Runtime> rt;
    VoxelWorld* world = nullptr;
    std::size_t expected = 0;
};

// Reads the second number of statm, the resident size in pages: 1000 pages of 4096 bytes give
// 4,096,000. If the file cannot be read, the result is 0.
std::size_t ResidentBytes() {
    std::ifstream f("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    f >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

void BM_RayCastSteps(benchmark::State& state) {
    // Static, so that the world is generated once even when the library calls this function again
    // with more iterations.
    static World w(6);
    w.GenerateAll();
    std::uint32_t seed = 12345;
    auto rnd = [&] {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits over 2^24 give a value from 0 up to but not including 1; the fixed
        // seed repeats the same sequence on every run.
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    std::int64_t steps = 0, hits = 0;
    RayCastOptions opt;
    for (auto _ : state) {
        glm::dvec3 o(rnd() * 160 - 80, 60 + rnd() * 20, rnd() * 160 - 80);
        // The y part is never zero, so every ray slopes downwards and normalising below cannot
        // divide by zero.
        glm::vec3 d(rnd() * 2 - 1, -0.05f - rnd() * 0.4f, rnd() * 2 - 1);
        VoxelHitInfo hit;
        bool h = w.world->RayCast(o, d, 64, hit, opt);
        hits += h;
        glm::dvec3 end = h ? hit.point : o + glm::dvec3(glm::normalize(d)) * 64.0;
        // Works out the cells visited from the two ends of the ray: the starting cell plus the
        // boundaries crossed on each axis. From (0.5, 70.2, 0.5) to (3.5, 68.9, 0.5) that is 1 + 3
        // + 2 + 0 = 6.
        steps += 1 + std::llabs(static_cast<long long>(std::floor(end.x) - std::floor(o.x))) +
                 std::llabs(static_cast<long long>(std::floor(end.y) - std::floor(o.y))) +
                 std::llabs(static_cast<long long>(std::floor(end.z) - std::floor(o.z)));
    }
    state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["steps_per_ray"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
    state.counters["hit_fraction"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RayCastSteps);

// Resident memory of a loaded 528 x 128 x 528 region divided by its chunks.
void BM_MemoryPerLoadedChunk(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t before = ResidentBytes();
        auto w = std::make_unique<World>(16, "", 0);
        w->GenerateAll();
        std::size_t after = ResidentBytes();
        std::size_t chunks = w->world->chunks().size();
        std::size_t mixed = 0;
        w->world->chunks().ForEach([&](Chunk& c) { mixed += c.IsUniform() ? 0 : 1; });
        state.counters["chunks"] = static_cast<double>(chunks);
        state.counters["mixed_chunks"] = static_cast<double>(mixed);
        // The growth of the whole process, runtime included, while the next counter holds what the
        // chunk store reports for itself.
        state.counters["rss_bytes_per_chunk"] = static_cast<double>(after - before) / static_cast<double>(chunks);
        state.counters["heap_bytes_per_chunk"] = static_cast<double>(w->world->chunks().MemoryBytes()) / static_cast<double>(chunks);
    }
}
BENCHMARK(BM_MemoryPerLoadedChunk)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every chunk of the region gets one placed block, then the region is saved and the longest
// frame of the whole run (generation, edits, save) is the stall figure.
void BM_GenerateEditSaveRegionStall(benchmark::State& state) {
    for (auto _ : state) {
        std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qs-bench-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        auto w = std::make_unique<World>(16, dir.string(), 0);
        double longest = 0, generateLongest = 0;
        int frames = 0;
        while (!w->Generated()) {
            generateLongest = std::max(generateLongest, w->StepTimed());
            ++frames;
        }
        const VoxelDefinition* planks = w->world->content().Voxel("Planks");
        std::vector<Chunk*> all;
        w->world->GetChunks(ChunkFilter::All, all);
        // The edits themselves are the game's work, spread over frames like players would.
        std::size_t next = 0;
        while (next < all.size()) {
            for (int k = 0; k < 256 && next < all.size(); ++k, ++next) {
                PlaceOptions o;
                o.playSound = false;
                w->world->PlaceVoxel(all[next]->position(), planks, o);
            }
            longest = std::max(longest, w->StepTimed());
            ++frames;
        }
        bool done = false, ok = false;
        w->world->saveFinished.Subscribe([&](const SaveReport& r) { done = true, ok = r.ok; });
        w->world->SaveGame("bench");
        double saveLongest = 0;
        while (!done) {
            saveLongest = std::max(saveLongest, w->StepTimed());
            ++frames;
        }
        if (!ok) state.SkipWithError("save failed");
        std::size_t count = 0;
        std::size_t blobs = WorldSave::StoredChunkBytes(w->world->SavePath("bench"), &count);
        std::size_t file = std::filesystem::file_size(w->world->SavePath("bench"));
        state.counters["generate_longest_frame_ms"] = generateLongest * 1000;
        state.counters["edit_longest_frame_ms"] = longest * 1000;
        state.counters["save_longest_frame_ms"] = saveLongest * 1000;
        state.counters["frames"] = frames;
        state.counters["saved_chunks"] = static_cast<double>(count);
        state.counters["stored_blob_bytes_per_chunk"] = count ? static_cast<double>(blobs) / static_cast<double>(count) : 0;
        state.counters["file_bytes_per_chunk"] = count ? static_cast<double>(file) / static_cast<double>(count) : 0;
        w.reset();
        std::filesystem::remove_all(dir);
    }
}
BENCHMARK(BM_GenerateEditSaveRegionStall)->Iterations(1)->Unit(benchmark::kMillisecond);

// The main thread's share of a save when every edited chunk holds a full array of cells (the
// most a snapshot copies): N jumbled chunks loaded from a save, then saved again while frames
// run; the longest of those frames, the copying's total over them, and the writer thread's time.
void BM_SaveSnapshotOfEditedChunks(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qs-bench-snap-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        auto w = std::make_unique<World>(1, dir.string(), 2);
        w->StepTimed();  // the world starts
        const ContentCatalogue& content = w->world->content();
        const VoxelTypeId types[] = {content.Voxel("Stone")->id, content.Voxel("Dirt")->id, content.Voxel("Sand")->id,
                                     content.Voxel("Glass")->id};
        SaveSnapshot save;
        save.path = w->world->SavePath("snap");
        save.meta = {{"world", "Island"}, {"seed", "1"}};
        std::vector<std::uint8_t> raw(RAW_CHUNK_MAX_SIZE);
        std::uint32_t seed = 12345;
        for (int i = 0; i < n; ++i) {
            Chunk c({i % 64 - 32, 7, i / 64 - 32});
            for (int k = 0; k < CHUNK_VOLUME; ++k) {
                seed = seed * 1664525u + 1013904223u;
                c.Set(k, (seed >> 30) == 0 || k == 0 ? MakeCell(types[(seed >> 8) % 4]) : c.Get(k - 1));
            }
            const std::size_t size = RawChunkCodec::Encode(c, content, raw.data(), raw.size());
            save.chunks.push_back({c.coord(), std::vector<std::uint8_t>(raw.begin(), raw.begin() + static_cast<long>(size))});
        }
        std::string error;
        if (!WorldSave::Write(save, &error) || !w->world->LoadGame("snap")) state.SkipWithError("fixture not loaded");
        // The world settles first, so the frames measured below do the save's work and little else.
        w->world->FinishPendingGeneration();
        for (int i = 0; i < 300; ++i) w->StepTimed();
        SaveReport report;
        bool done = false;
        w->world->saveFinished.Subscribe([&](const SaveReport& r) { report = r, done = true; });
        const auto t0 = std::chrono::steady_clock::now();
        w->world->SaveGame("snap");
        double longest = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        int frames = 0;
        while (!done) {
            longest = std::max(longest, w->StepTimed());
            ++frames;
        }
        if (!report.ok) state.SkipWithError(("save failed: " + report.error).c_str());
        // As many frames again without a save: what the machine's own hiccups cost.
        double quiet = 0;
        for (int i = 0; i < frames; ++i) quiet = std::max(quiet, w->StepTimed());
        state.counters["longest_frame_ms"] = longest * 1000;
        state.counters["longest_frame_without_save_ms"] = quiet * 1000;
        state.counters["copying_ms"] = report.snapshotSeconds * 1000;
        state.counters["frames"] = frames;
        state.counters["writer_s"] = report.writerSeconds;
        state.counters["chunks"] = static_cast<double>(report.chunks);
        w.reset();
        std::filesystem::remove_all(dir);
    }
}
BENCHMARK(BM_SaveSnapshotOfEditedChunks)->Arg(1000)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qs::voxel::bench
