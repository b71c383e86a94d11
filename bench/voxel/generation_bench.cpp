// Chunks generated per second (terrain, trees and plants) on one thread and on every CPU the process may use.
#include "bench_content.h"
#include "engine/cpu_count.h"
#include "voxel/region_hash.h"
#include "voxel/worker_pool.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace qs::voxel::bench {
namespace {

// A 512 x 128 x 512 region of the island: 32 x 32 columns of 8 chunks.
const std::vector<ChunkCoord>& Region() {
    // Built on the first call and shared by the benchmarks here. RegionCoords puts the layers of
    // one column next to each other, which the threaded benchmark relies on.
    static std::vector<ChunkCoord> r = RegionCoords(32);
    return r;
}

void BM_GenerateRegionOneThread(benchmark::State& state) {
    const auto& coords = Region();
    std::vector<Chunk> chunks(coords.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < coords.size(); ++i) {
            chunks[i] = Chunk(coords[i]);
            Island().Generate(chunks[i]);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(coords.size()));
    state.counters["chunks_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * coords.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GenerateRegionOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// Only the chunks that cross the surface: the expensive ones.
void BM_GenerateSurfaceChunksOneThread(benchmark::State& state) {
    // Kept static because the library may call this function several times, and finding the
    // surface chunks means generating the whole region.
    static std::vector<ChunkCoord> surface = [] {
        std::vector<ChunkCoord> out;
        for (const Chunk& c : SurfaceChunks(32)) out.push_back(c.coord());
        return out;
    }();
    Chunk chunk;
    for (auto _ : state) {
        for (ChunkCoord c : surface) {
            chunk = Chunk(c);
            Island().Generate(chunk);
            benchmark::DoNotOptimize(chunk);
        }
    }
    state.counters["chunks_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * surface.size()), benchmark::Counter::kIsRate);
    state.counters["surface_chunks"] = static_cast<double>(surface.size());
}
BENCHMARK(BM_GenerateSurfaceChunksOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: worker threads; 0 means every CPU the process may use.
void BM_GenerateRegionThreads(benchmark::State& state) {
    const auto& coords = Region();
    const int threads = state.range(0) > 0 ? static_cast<int>(state.range(0)) : UsableCpuCount();
    std::vector<Chunk> chunks(coords.size());
    WorkerPool pool(threads);
    const std::size_t layers = static_cast<std::size_t>(Island().world().maxChunkY - Island().world().minChunkY + 1);
    // Hash of the region made on this thread, before the timed loop, as the reference for the
    // check at the end; the inner scope frees those chunks again.
    std::uint64_t expected = 0;
    {
        std::vector<Chunk> single(coords.size());
        for (std::size_t i = 0; i < coords.size(); ++i) {
            single[i] = Chunk(coords[i]);
            Island().Generate(single[i]);
        }
        RegionHash h;
        for (const Chunk& c : single) h.Add(c);
        expected = h.value();
    }
    // Divides exactly, since every column lists all its layers: 32 x 32 columns of 8 layers are
    // 8192 coordinates, which gives 1024 columns.
    const std::size_t columns = coords.size() / layers;
    for (auto _ : state) {
        // One job per worker, each taking the next column: no queue traffic per column.
        std::atomic<std::size_t> next{0};
        for (int t = 0; t < threads; ++t)
            pool.Submit([&] {
                // fetch_add hands each column to one worker, so no two write the same chunk;
                // relaxed order is enough because the counter carries no other data. With 8
                // layers, column 3 covers indices 24 to 31.
                for (std::size_t col; (col = next.fetch_add(1, std::memory_order_relaxed)) < columns;)
                    for (std::size_t i = col * layers; i < (col + 1) * layers; ++i) {
                        chunks[i] = Chunk(coords[i]);
                        Island().Generate(chunks[i]);
                    }
            });
        // The jobs hold references to next and chunks, so they must finish before next goes out of
        // scope and before chunks is hashed.
        pool.WaitIdle();
    }
    // Hashes in coordinate order, as for the reference, so the order in which workers finished
    // does not matter. It covers the chunks of the last iteration.
    RegionHash h;
    for (const Chunk& c : chunks) h.Add(c);
    if (h.value() != expected) state.SkipWithError("all-core region differs from one thread");
    state.counters["chunks_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * coords.size()), benchmark::Counter::kIsRate);
    state.counters["threads"] = threads;
}
BENCHMARK(BM_GenerateRegionThreads)->Arg(1)->Arg(4)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qs::voxel::bench
