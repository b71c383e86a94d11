// What the terrain renderer reads from a voxel world: loaded chunks, the content that says how
// each type looks, and the time of day. The viewer's own world and the game's voxel world both
// answer it.
#pragma once

#include "voxel/chunk.h"

#include <functional>

namespace qs::voxel {
class ContentCatalogue;
}

namespace qs::client {

class ITerrainSource {
public:
    virtual ~ITerrainSource() = default;
    virtual const voxel::ContentCatalogue& content() const = 0;
    // A loaded chunk, or null.
    virtual voxel::Chunk* FindChunk(voxel::ChunkCoord coord) = 0;
    virtual void ForEachChunk(const std::function<void(voxel::Chunk&)>& visit) = 0;
    // Chunk rows outside [minChunkY, maxChunkY] are never generated: empty above, nothing below.
    virtual int minChunkY() const = 0;
    virtual int maxChunkY() const = 0;
    // Hours, 0..24 (12 is noon).
    virtual float timeOfDay() const = 0;
};

}  // namespace qs::client
