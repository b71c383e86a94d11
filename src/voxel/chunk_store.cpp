#include "voxel/chunk_store.h"

namespace qs::voxel {

Chunk& ChunkStore::GetOrCreate(ChunkCoord c, bool* created) {
    auto [it, inserted] = _chunks.try_emplace(c);
    if (inserted) {
        ++_revision;
        it->second = std::make_unique<Chunk>(c);
        if (!_freeIndices.empty()) {
            it->second->poolIndex = _freeIndices.back();
            _freeIndices.pop_back();
        } else {
            it->second->poolIndex = _nextIndex++;
        }
    }
    if (created) *created = inserted;
    return *it->second;
}

void ChunkStore::Remove(ChunkCoord c) {
    auto it = _chunks.find(c);
    if (it == _chunks.end()) return;
    _freeIndices.push_back(it->second->poolIndex);
    _chunks.erase(it);
    ++_revision;
}

std::size_t ChunkStore::MemoryBytes() const {
    std::size_t bytes = _chunks.bucket_count() * sizeof(void*);
    for (auto& [c, chunk] : _chunks)
        bytes += sizeof(Chunk) + chunk->HeapBytes() + sizeof(std::pair<ChunkCoord, std::unique_ptr<Chunk>>) + 2 * sizeof(void*);
    return bytes;
}

}  // namespace qs::voxel
