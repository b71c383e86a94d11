// Runs terrain generation on the worker pool and hands finished chunks back to the main thread,
// which commits them a bounded number per frame.
#pragma once

#include "voxel/chunk.h"
#include "voxel/worker_pool.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace qs::voxel {

class TerrainGenerator;
class VoxelWorld;

class ChunkStreamer {
public:
    explicit ChunkStreamer(int threads);
    ~ChunkStreamer();

    // One job for the chunks given (best: one chunk column, which shares its column samples).
    void Request(std::vector<ChunkCoord> coords, std::shared_ptr<const TerrainGenerator> generator, bool urgent);
    int inFlight() const { return _inFlight.load(); }
    int threadCount() const { return _pool.threadCount(); }
    // Commits finished chunks until `maxCount` or `budget` seconds are used; answers the count.
    int Commit(VoxelWorld& world, int maxCount, double budget);
    void WaitIdle() { _pool.WaitIdle(); }

private:
    std::mutex _mutex;
    std::vector<std::unique_ptr<Chunk>> _done;
    std::vector<std::unique_ptr<Chunk>> _committing;  // main thread only
    std::atomic<int> _inFlight{0};
    WorkerPool _pool;  // last: its threads stop before the queues above go away
};

}  // namespace qs::voxel
