#include "voxel/save_writer.h"

#include "voxel/chunk_store.h"
#include "voxel/raw_chunk_codec.h"
#include "voxel/world_hash.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace qs::voxel {

namespace {
using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }
}  // namespace

void SaveWriter::Begin(SaveReport start, std::string path, std::vector<ChunkCoord> chunks, SaveMeta meta,
                       const ContentCatalogue& content) {
    _report = std::move(start);
    _path = std::move(path);
    _meta = std::move(meta);
    _content = &content;
    _order = std::move(chunks);
    _waiting = std::unordered_set<ChunkCoord, ChunkCoordHash>(_order.begin(), _order.end());
    _copies.clear();
    _copies.reserve(_order.size());
    _next = 0;
    _written = false;
    _copying = true;
}

void SaveWriter::CopyOne(const Chunk& chunk) {
    _copies.emplace_back(chunk.coord());
    _copies.back().CopyContentFrom(chunk);
}

void SaveWriter::BeforeChange(const Chunk& chunk) {
    if (!_copying || !_waiting.erase(chunk.coord())) return;
    const auto start = Clock::now();
    CopyOne(chunk);
    _report.snapshotSeconds += Since(start);
}

void SaveWriter::Copy(const ChunkStore& store, double budget) {
    if (!_copying) return;
    const auto start = Clock::now();
    while (_next < _order.size()) {
        const ChunkCoord c = _order[_next++];
        if (!_waiting.erase(c)) continue;  // copied before it changed
        if (const Chunk* chunk = store.Find(c)) CopyOne(*chunk);
        if (budget > 0 && (_next & 15) == 0 && Since(start) > budget) break;
    }
    _report.snapshotSeconds += Since(start);
    if (_next < _order.size()) return;
    _copying = false;
    _writing = true;
    _pool.Submit([this] {
        Write();
        _written = true;
    });
}

void SaveWriter::Write() {
    const auto start = Clock::now();
    SaveSnapshot snapshot;
    snapshot.path = _path;
    snapshot.chunks.reserve(_copies.size());
    std::vector<std::uint8_t> buffer(RAW_CHUNK_MAX_SIZE);
    std::uint64_t hash = 0;
    for (const Chunk& c : _copies) {
        const std::size_t n = RawChunkCodec::Encode(c, *_content, buffer.data(), buffer.size());
        if (n == 0) {
            _report.ok = false;
            _report.error = "chunk (" + std::to_string(c.coord().x) + ", " + std::to_string(c.coord().y) + ", " +
                            std::to_string(c.coord().z) + ") cannot be encoded";
            return;
        }
        snapshot.chunks.push_back({c.coord(), std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + static_cast<long>(n))});
        hash += WorldHashTerm(c, *_content);
    }
    _copies.clear();
    // The same order in every save of the same world, whatever order the chunks were copied in.
    std::sort(snapshot.chunks.begin(), snapshot.chunks.end(), [](const SavedChunk& a, const SavedChunk& b) {
        return std::tie(a.coord.y, a.coord.z, a.coord.x) < std::tie(b.coord.y, b.coord.z, b.coord.x);
    });
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    snapshot.meta = _meta;
    snapshot.meta["contentHash"] = hex;
    snapshot.meta["saveNumber"] = std::to_string(_report.number);
    _report.chunks = snapshot.chunks.size();
    _report.contentHash = hash;
    _report.ok = WorldSave::Write(snapshot, &_report.error);
    _report.writerSeconds = Since(start);
}

bool SaveWriter::Poll(SaveReport& report) {
    if (!_writing || !_written.load()) return false;
    _pool.WaitIdle();
    _writing = false;
    report = _report;
    return true;
}

}  // namespace qs::voxel
