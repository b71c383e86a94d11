// One save in progress. The main thread takes the snapshot at once — a copy of each modified
// chunk's cells, a memory copy of a few kilobytes per chunk, so every save is the world as it
// stood in one frame — and a worker thread encodes, hashes, compresses and writes it in one
// transaction, so no frame waits for the disk.
#pragma once

#include "voxel/world_save.h"
#include "voxel/worker_pool.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace qs::voxel {

class ContentCatalogue;

class SaveWriter {
public:
    SaveWriter() : _pool(1) {}
    ~SaveWriter() { _pool.WaitIdle(); }  // a save under way is finished, never dropped

    bool busy() const { return _busy; }
    // Hands `chunks` (copies, owned from now on) to the writer thread. `content` must outlive the
    // write; it is only read.
    void Begin(SaveReport start, std::string path, std::vector<Chunk> chunks, SaveMeta meta,
               const ContentCatalogue& content);
    // True once, when the write has finished; `report` then tells how it went.
    bool Poll(SaveReport& report);
    void WaitWritten() { _pool.WaitIdle(); }

private:
    void Write(std::string path, std::vector<Chunk> chunks, SaveMeta meta, const ContentCatalogue& content);

    bool _busy = false;
    std::atomic<bool> _written{false};
    SaveReport _report;  // written by the worker until _written is set
    WorkerPool _pool;
};

}  // namespace qs::voxel
