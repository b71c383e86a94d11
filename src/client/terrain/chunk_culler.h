// The chunks the eye may see, found by walking out from the eye's chunk: into a neighbour only
// through a face the chunk's openings join to the face it was entered by, only away from the eye,
// and only within the view distance and the view frustum. What no such path reaches (the ground
// under the island, a valley closed off by a ridge) is left undrawn.
#pragma once

#include "client/terrain/chunk_openings.h"
#include "voxel/chunk.h"

#include <glm/vec3.hpp>

#include <functional>
#include <unordered_map>
#include <vector>

namespace qs::client {

class ChunkCuller {
public:
    struct Bounds {
        int viewDistance = 8;          // chunks, horizontally
        int minChunkY = 0, maxChunkY = 7;
    };
    // Null: nothing known of the chunk, so it hides nothing.
    using OpeningsOf = std::function<const ChunkOpenings*(voxel::ChunkCoord)>;
    using InFrustum = std::function<bool(voxel::ChunkCoord)>;

    // Every chunk reached, each once, nearest first in walking order. An eye outside the rows of
    // the world sees whatever is in the frustum.
    void Walk(const glm::vec3& eye, const Bounds& bounds, const OpeningsOf& openings, const InFrustum& inFrustum,
              std::vector<voxel::ChunkCoord>& out);

private:
    struct Visit {
        std::uint8_t entered = 0;  // faces it was entered through
        bool listed = false;
    };
    std::unordered_map<voxel::ChunkCoord, Visit, voxel::ChunkCoordHash> _visits;
    std::vector<std::pair<voxel::ChunkCoord, int>> _queue;  // chunk and the face it was entered by
};

}  // namespace qs::client
