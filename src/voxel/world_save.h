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

using SaveMeta = std::map<std::string, std::string>;

// How one save went, for the log, the operator and the metrics.
struct SaveReport {
    bool ok = false;
    std::string error;               // why it failed
    std::string name;                // the save name
    std::size_t chunks = 0;          // modified chunks written
    std::uint64_t number = 0;        // the how-manieth save of this world (kept in the file)
    std::uint64_t contentHash = 0;   // the world hash of what was written (kept in the file)
    double snapshotSeconds = 0;      // main-thread time copying the chunks took, over every frame of it
    double writerSeconds = 0;        // the writer thread's time: encoding, compressing, writing
    double seconds = 0;              // from the request to the commit
};

// What is found at a save's path before anything is done with it.
enum class SaveState {
    Missing,   // no file: a new world
    Readable,  // a save of our format, its metadata read
    Refused,   // a file that is not a save we read (another program's, a newer format, damaged): never written over
};

class WorldSave {
public:
    static constexpr int FORMAT_VERSION = 1;
    static constexpr int ZSTD_LEVEL = 19;  // small files; compression runs on the writer thread

    // Compresses and writes everything in one transaction, replacing the file's previous chunks.
    // A file that is not a save of this format is left as it was and the write fails.
    // `afterChunk` (tests) runs after each chunk row is written, inside the transaction.
    static bool Write(const SaveSnapshot& snapshot, std::string* error,
                      const std::function<void(std::size_t)>& afterChunk = {});
    // Reads the whole save, opening the file read-only.
    static bool Read(const std::string& path, std::vector<SavedChunk>& chunks, SaveMeta& meta, std::string* error);
    // Reads only the metadata; `error` says why a file is Refused.
    static SaveState Inspect(const std::string& path, SaveMeta& meta, std::string* error);
    // Bytes of the stored (compressed) chunk blobs, for the storage figure.
    static std::size_t StoredChunkBytes(const std::string& path, std::size_t* count);
};

}  // namespace qs::voxel
