// One save in progress, the world as it stood when it was asked for, without a frame paying for
// all of it: the modified chunks' cells are copied a budget's worth per frame, and a chunk about
// to change before its turn is copied first (BeforeChange), so every chunk is saved as it was at
// the start; then a worker thread encodes, hashes, compresses and writes the copies in one
// transaction, so no frame waits for the disk either.
#pragma once

#include "voxel/world_save.h"
#include "voxel/worker_pool.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace qs::voxel {

class ChunkStore;
class ContentCatalogue;

class SaveWriter {
public:
    SaveWriter() : _pool(1) {}
    ~SaveWriter() { _pool.WaitIdle(); }  // a save under way is finished, never dropped

    bool busy() const { return _copying || _writing; }
    bool copying() const { return _copying; }
    // Starts a save of the chunks at `chunks` (the world's modified ones now). `content` must
    // outlive the save; it is only read.
    void Begin(SaveReport start, std::string path, std::vector<ChunkCoord> chunks, SaveMeta meta,
               const ContentCatalogue& content);
    // Copies waiting chunks for up to `budget` seconds (0: all of them); once every one is
    // copied, hands the snapshot to the writer thread.
    void Copy(const ChunkStore& store, double budget);
    // `chunk` is about to change: copied now if the save still waits for it.
    void BeforeChange(const Chunk& chunk);
    // True once, when the write has finished; `report` then tells how it went.
    bool Poll(SaveReport& report);
    void WaitWritten() { _pool.WaitIdle(); }

private:
    void CopyOne(const Chunk& chunk);
    void Write();

    bool _copying = false, _writing = false;
    std::vector<ChunkCoord> _order;  // the chunks to copy, in the order Copy takes them
    std::size_t _next = 0;
    std::unordered_set<ChunkCoord, ChunkCoordHash> _waiting;  // not copied yet
    std::vector<Chunk> _copies;
    std::string _path;
    SaveMeta _meta;
    const ContentCatalogue* _content = nullptr;
    std::atomic<bool> _written{false};
    SaveReport _report;  // written by the worker until _written is set
    WorkerPool _pool;
};

}  // namespace qs::voxel
