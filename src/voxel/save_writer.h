// One save in progress: modified chunks are encoded a few per frame on the main thread (so no
// frame stalls), then compressed and written on a worker thread in one transaction.
#pragma once

#include "voxel/world_save.h"
#include "voxel/worker_pool.h"

#include <atomic>
#include <string>
#include <vector>

namespace qs::voxel {

class VoxelWorld;

class SaveWriter {
public:
    SaveWriter() : _pool(1) {}
    ~SaveWriter() { _pool.WaitIdle(); }  // a save under way is finished, never dropped

    bool busy() const { return _state != State::Idle; }
    void Begin(std::string path, std::vector<ChunkCoord> chunks, std::map<std::string, std::string> meta);
    // Encodes chunks for up to `budget` seconds, then hands the snapshot to the writer thread.
    // Answers true once, when the write has finished; `ok` and `error` then tell how it went.
    bool Step(VoxelWorld& world, double budget, bool& ok, std::string& error);
    void WaitWritten() { _pool.WaitIdle(); }

private:
    enum class State { Idle, Copying, Writing };
    State _state = State::Idle;
    SaveSnapshot _snapshot;
    std::vector<ChunkCoord> _pending;
    std::size_t _next = 0;
    std::atomic<bool> _written{false};
    bool _ok = false;
    std::string _error;
    WorkerPool _pool;
};

}  // namespace qs::voxel
