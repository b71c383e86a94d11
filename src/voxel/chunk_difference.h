// What an edited chunk holds beyond its generated terrain: the cells that differ from the chunk
// as the generator makes it, and every extra (generated terrain has none). A peer that grows the
// same island from the same seed holds the chunk exactly once it applies this to its own
// generated copy, so edits travel as a handful of cells instead of the whole chunk.
#pragma once

#include "voxel/chunk.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qs::voxel {

class ContentCatalogue;

struct CellChange {
    std::uint16_t index;
    Cell cell;
    bool operator==(const CellChange&) const = default;
};

struct ChunkDifference {
    std::vector<CellChange> cells;   // strictly increasing index
    std::vector<VoxelExtra> extras;  // strictly increasing index

    static ChunkDifference Between(const Chunk& generated, const Chunk& current);
    // `generated` with these cells and exactly these extras, into `out`'s content. Checked first:
    // every extra must lie on a voxel of the result and stay below its type's resistance, or
    // false (with why in `error`) and `out` is untouched.
    bool ApplyTo(const Chunk& generated, const ContentCatalogue& content, Chunk& out, std::string* error = nullptr) const;
};

}  // namespace qs::voxel
