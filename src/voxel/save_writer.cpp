#include "voxel/save_writer.h"

#include "voxel/raw_chunk_codec.h"
#include "voxel/world_hash.h"

#include <chrono>
#include <cstdio>
#include <memory>

namespace qs::voxel {

void SaveWriter::Begin(SaveReport start, std::string path, std::vector<Chunk> chunks, SaveMeta meta,
                       const ContentCatalogue& content) {
    _report = std::move(start);
    _written = false;
    _busy = true;
    // std::function needs a copyable job: the snapshot travels in a shared box.
    auto box = std::make_shared<std::vector<Chunk>>(std::move(chunks));
    _pool.Submit([this, path = std::move(path), box, meta = std::move(meta), &content]() mutable {
        Write(std::move(path), std::move(*box), std::move(meta), content);
        _written = true;
    });
}

void SaveWriter::Write(std::string path, std::vector<Chunk> chunks, SaveMeta meta, const ContentCatalogue& content) {
    const auto start = std::chrono::steady_clock::now();
    SaveSnapshot snapshot;
    snapshot.path = std::move(path);
    snapshot.chunks.reserve(chunks.size());
    std::vector<std::uint8_t> buffer(RAW_CHUNK_MAX_SIZE);
    std::uint64_t hash = 0;
    for (const Chunk& c : chunks) {
        const std::size_t n = RawChunkCodec::Encode(c, content, buffer.data(), buffer.size());
        if (n == 0) {
            _report.ok = false;
            _report.error = "chunk (" + std::to_string(c.coord().x) + ", " + std::to_string(c.coord().y) + ", " +
                            std::to_string(c.coord().z) + ") cannot be encoded";
            return;
        }
        snapshot.chunks.push_back({c.coord(), std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + static_cast<long>(n))});
        hash += WorldHashTerm(c, content);
    }
    chunks.clear();
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    meta["contentHash"] = hex;
    meta["saveNumber"] = std::to_string(_report.number);
    snapshot.meta = std::move(meta);
    _report.chunks = snapshot.chunks.size();
    _report.contentHash = hash;
    _report.ok = WorldSave::Write(snapshot, &_report.error);
    _report.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool SaveWriter::Poll(SaveReport& report) {
    if (!_busy || !_written.load()) return false;
    _pool.WaitIdle();
    _busy = false;
    report = _report;
    return true;
}

}  // namespace qs::voxel
