/*
 * Turns each request into one worker job that builds and generates its chunks privately, then
 * passes them under the mutex to the finished queue; Commit takes them from there into the world.
 * The in-flight count rises at the request and falls as each chunk is taken for commit, so it also
 * covers finished chunks still waiting.
 */
#include "voxel/chunk_streamer.h"

#include "voxel/terrain_generator.h"
#include "voxel/voxel_world.h"

#include <chrono>

namespace qs::voxel {

ChunkStreamer::ChunkStreamer(int threads) : _pool(threads) {}

ChunkStreamer::~ChunkStreamer() = default;

void ChunkStreamer::Request(std::vector<ChunkCoord> coords, std::shared_ptr<const TerrainGenerator> generator,
                            bool urgent) {
    if (coords.empty()) return;
    _inFlight.fetch_add(static_cast<int>(coords.size()));
    _pool.Submit(
        [this, coords = std::move(coords), generator = std::move(generator)] {
            std::vector<std::unique_ptr<Chunk>> made;
            made.reserve(coords.size());
            for (ChunkCoord c : coords) {
                made.push_back(std::make_unique<Chunk>(c));
                generator->Generate(*made.back());
            }
            std::lock_guard lock(_mutex);
            for (auto& m : made) _done.push_back(std::move(m));
        },
        urgent);
}

int ChunkStreamer::Commit(VoxelWorld& world, int maxCount, double budget) {
    if (_committing.empty()) {
        // Swapping takes the whole finished batch under one short lock, so the commits below run
        // without holding up the workers.
        std::lock_guard lock(_mutex);
        _committing.swap(_done);
    }
    const auto start = std::chrono::steady_clock::now();
    int count = 0;
    while (!_committing.empty() && count < maxCount) {
        std::unique_ptr<Chunk> chunk = std::move(_committing.back());
        _committing.pop_back();
        _inFlight.fetch_sub(1);
        Chunk* target = world._store.Find(chunk->coord());
        // Unloaded meanwhile, or already filled by raw data from the server: the result is stale.
        if (target && target->pendingGeneration && !target->generated) {
            world.CommitGenerated(*target, std::move(*chunk));
            ++count;
        } else if (target) {
            target->pendingGeneration = false;
        }
        // Tested after the work, so a call with a positive maxCount handles at least one waiting
        // chunk, even on a zero budget.
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > budget) break;
    }
    return count;
}

}  // namespace qs::voxel
