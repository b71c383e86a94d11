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

#include "voxel/world_save.h"

#include <zstd.h>

namespace qs::voxel::bench {
namespace {

// What a save stores for a modified surface chunk (the costly kind): raw data, zstd at the save's
// level. The region-wide figure, air chunks included, comes from BM_GenerateEditSaveRegionStall.
void BM_StoredBytesPerModifiedSurfaceChunk(benchmark::State& state) {
    std::vector<Chunk> chunks = SurfaceChunks(32);
    const VoxelTypeId planks = Content().Voxel("Planks")->id;
    for (Chunk& c : chunks) c.Set(VoxelIndex(8, 8, 8), MakeCell(planks));
    std::vector<std::uint8_t> raw(RAW_CHUNK_MAX_SIZE), packed(ZSTD_compressBound(RAW_CHUNK_MAX_SIZE));
    std::size_t rawTotal = 0, packedTotal = 0;
    for (auto _ : state) {
        rawTotal = packedTotal = 0;
        for (const Chunk& c : chunks) {
            std::size_t n = RawChunkCodec::Encode(c, Content(), raw.data(), raw.size());
            rawTotal += n;
            packedTotal += ZSTD_compress(packed.data(), packed.size(), raw.data(), n, WorldSave::ZSTD_LEVEL);
        }
    }
    state.counters["surface_chunks"] = static_cast<double>(chunks.size());
    state.counters["raw_bytes_per_chunk"] = static_cast<double>(rawTotal) / static_cast<double>(chunks.size());
    state.counters["stored_bytes_per_chunk"] = static_cast<double>(packedTotal) / static_cast<double>(chunks.size());
}
BENCHMARK(BM_StoredBytesPerModifiedSurfaceChunk)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qs::voxel::bench
