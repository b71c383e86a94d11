// Raw chunk encode and decode speed over the island's surface chunks. Throughput counts the
// chunk's cell data (8 KiB per chunk), so both directions are measured on the same amount.
#include "bench_content.h"
#include "voxel/raw_chunk_codec.h"

#include <benchmark/benchmark.h>

namespace qs::voxel::bench {
namespace {

const std::vector<Chunk>& Sample() {
    static std::vector<Chunk> s = SurfaceChunks(12);
    return s;
}

void BM_RawEncode(benchmark::State& state) {
    std::vector<std::uint8_t> buffer(RAW_CHUNK_MAX_SIZE);
    std::size_t bytes = 0;
    for (auto _ : state)
        for (const Chunk& c : Sample()) {
            bytes += RawChunkCodec::Encode(c, Content(), buffer.data(), buffer.size());
            benchmark::DoNotOptimize(buffer.data());
        }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(Sample().size()) * CHUNK_VOLUME * 2);
    state.counters["raw_bytes_per_chunk"] = static_cast<double>(bytes) / static_cast<double>(state.iterations() * Sample().size());
}
BENCHMARK(BM_RawEncode)->Unit(benchmark::kMicrosecond);

void BM_RawDecode(benchmark::State& state) {
    std::vector<std::vector<std::uint8_t>> encoded;
    std::vector<std::uint8_t> buffer(RAW_CHUNK_MAX_SIZE);
    for (const Chunk& c : Sample()) {
        std::size_t n = RawChunkCodec::Encode(c, Content(), buffer.data(), buffer.size());
        encoded.emplace_back(buffer.begin(), buffer.begin() + static_cast<long>(n));
    }
    Chunk target;
    for (auto _ : state)
        for (const auto& e : encoded) {
            bool ok = RawChunkCodec::Decode(e.data(), e.size(), Content(), target);
            benchmark::DoNotOptimize(ok);
        }
    state.SetBytesProcessed(state.iterations() * static_cast<long>(encoded.size()) * CHUNK_VOLUME * 2);
}
BENCHMARK(BM_RawDecode)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qs::voxel::bench
