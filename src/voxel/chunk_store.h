// The loaded chunks, keyed by chunk coordinates. Each chunk gets a pool index, a small integer
// reused after the chunk is unloaded, shown in debug readouts.
#pragma once

#include "voxel/chunk.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qs::voxel {

class ChunkStore {
public:
    Chunk* Find(ChunkCoord c) const {
        auto it = _chunks.find(c);
        return it == _chunks.end() ? nullptr : it->second.get();
    }
    // The chunk at `c`, made empty (not generated) when missing.
    Chunk& GetOrCreate(ChunkCoord c, bool* created = nullptr);
    void Remove(ChunkCoord c);
    std::size_t size() const { return _chunks.size(); }
    template <class F>
    void ForEach(F&& f) const {
        for (auto& [c, chunk] : _chunks) f(*chunk);
    }
    // Heap bytes of every chunk plus the store's own table, for the memory figure.
    std::size_t MemoryBytes() const;
    // Changes whenever a chunk is added or removed, so a caller may keep a looked-up pointer
    // for as long as the revision stays the same.
    std::uint64_t revision() const { return _revision; }

private:
    std::unordered_map<ChunkCoord, std::unique_ptr<Chunk>, ChunkCoordHash> _chunks;
    std::vector<int> _freeIndices;
    int _nextIndex = 0;
    std::uint64_t _revision = 0;
};

}  // namespace qs::voxel
