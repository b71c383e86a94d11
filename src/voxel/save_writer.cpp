/*
 * Carries one save through its states: Begin queues the chunks, Step encodes them into the
 * snapshot and submits the write, and a later Step reports the result. From the submit until
 * _written is set, the job owns _snapshot, _ok and _error, so Begin must not be called while busy.
 */
#include "voxel/save_writer.h"

#include "voxel/raw_chunk_codec.h"
#include "voxel/voxel_world.h"

#include <chrono>

namespace qs::voxel {

void SaveWriter::Begin(std::string path, std::vector<ChunkCoord> chunks, std::map<std::string, std::string> meta) {
    _snapshot = {};
    _snapshot.path = std::move(path);
    _snapshot.meta = std::move(meta);
    _snapshot.chunks.reserve(chunks.size());
    _pending = std::move(chunks);
    _next = 0;
    _written = false;
    _state = State::Copying;
}

bool SaveWriter::Step(VoxelWorld& world, double budget, bool& ok, std::string& error) {
    if (_state == State::Copying) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::uint8_t>& buffer = world.rawBuffer();
        while (_next < _pending.size()) {
            ChunkCoord c = _pending[_next++];
            if (const Chunk* chunk = world.GetChunk(c)) {
                std::size_t n = world.GetChunkRawData(*chunk, buffer);
                if (n > 0) _snapshot.chunks.push_back({c, std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + static_cast<long>(n))});
            }
            // The clock is read after every eighth position in the list, so a call can overrun the
            // budget by the chunks in between.
            if ((_next & 7) == 0 &&
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > budget)
                return false;
        }
        _state = State::Writing;
        _pool.Submit([this] {
            _ok = WorldSave::Write(_snapshot, &_error);
            _snapshot.chunks.clear();
            _written = true;
        });
        return false;
    }
    if (_state == State::Writing && _written.load()) {
        // _written is set inside the job, so the worker may still be leaving it; waiting makes
        // sure it is done before the state allows another Begin.
        _pool.WaitIdle();
        _state = State::Idle;
        ok = _ok;
        error = _error;
        return true;
    }
    return false;
}

}  // namespace qs::voxel
