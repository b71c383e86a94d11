// One number over the content of the modified chunks a world holds, so two processes (a server
// and its clients) can be compared after a session: equal content gives an equal hash whatever
// order the chunks were made in and whatever palette order their raw data used.
#pragma once

#include "voxel/chunk.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qs::voxel {

class ContentCatalogue;
class VoxelWorld;

struct WorldHash {
    std::uint64_t hash = 0;
    std::size_t chunks = 0;  // modified chunks that went into it
    // "world hash 0123456789abcdef over 12 modified chunks"
    std::string Line() const;
};

// The chunk's position and every cell by decoded content: the type's name, rotation, amount,
// damage and tint. Two chunks hash alike exactly when they read alike.
std::uint64_t ChunkContentHash(const Chunk& chunk, const ContentCatalogue& content);
// What one chunk adds to a world hash (the hash is the sum of its chunks' terms), for whoever
// hashes copies of chunks rather than a world: the save writer, tools reading a save.
std::uint64_t WorldHashTerm(const Chunk& chunk, const ContentCatalogue& content);
// Every modified chunk, combined by a sum of their hashes so that the order does not count.
WorldHash ModifiedChunksHash(const VoxelWorld& world);

}  // namespace qs::voxel
