// The save file: one SQLite database per save name with the modified chunks (raw chunk data,
// zstd-compressed) and a few metadata rows, written in one transaction so a crash part way
// leaves the previous save as it was. FORMAT.md beside this file describes the tables.
#pragma once

#include "voxel/chunk.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qs::voxel {

struct SavedChunk {
    ChunkCoord coord;
    std::vector<std::uint8_t> raw;  // uncompressed raw chunk data
};

struct SaveSnapshot {
    std::string path;
    std::vector<SavedChunk> chunks;
    std::map<std::string, std::string> meta;
};

class WorldSave {
public:
    static constexpr int FORMAT_VERSION = 1;
    static constexpr int ZSTD_LEVEL = 19;  // small files; compression runs on the writer thread

    // Compresses and writes everything in one transaction, replacing the file's previous chunks.
    // `afterChunk` (tests) runs after each chunk row is written, inside the transaction.
    static bool Write(const SaveSnapshot& snapshot, std::string* error,
                      const std::function<void(std::size_t)>& afterChunk = {});
    static bool Read(const std::string& path, std::vector<SavedChunk>& chunks, std::map<std::string, std::string>& meta,
                     std::string* error);
    // Bytes of the stored (compressed) chunk blobs, for the storage figure.
    static std::size_t StoredChunkBytes(const std::string& path, std::size_t* count);
};

}  // namespace qs::voxel
