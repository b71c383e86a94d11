#include "client/terrain/chunk_openings.h"

#include "client/terrain/block_looks.h"
#include "client/terrain/chunk_neighbourhood.h"

#include <array>
#include <vector>

namespace qs::client {

ChunkOpenings ChunkOpenings::Open() {
    ChunkOpenings o;
    for (int a = 0; a < FACE_COUNT; ++a)
        for (int b = a + 1; b < FACE_COUNT; ++b) o.Join(a, b);
    return o;
}

ChunkOpenings ChunkOpenings::Of(const ChunkNeighbourhood& cells, const BlockLookTable& looks) {
    constexpr int S = voxel::CHUNK_SIZE;
    std::array<bool, voxel::CHUNK_VOLUME> seen{};
    int open = 0;
    for (int i = 0; i < voxel::CHUNK_VOLUME; ++i) {
        seen[i] = looks.Opaque(cells.At(i & 15, i >> 8, (i >> 4) & 15));  // walls count as seen
        open += !seen[i];
    }
    if (open == 0) return Closed();
    if (open == voxel::CHUNK_VOLUME) return Open();
    ChunkOpenings result;
    std::vector<int> stack;
    for (int start = 0; start < voxel::CHUNK_VOLUME; ++start) {
        if (seen[start]) continue;
        // One pocket of see-through cells: every face it touches sees every other one.
        int faces = 0;
        seen[start] = true;
        stack.assign(1, start);
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            const int x = i & 15, y = i >> 8, z = (i >> 4) & 15;
            faces |= (x == S - 1) << FACE_POS_X | (x == 0) << FACE_NEG_X | (y == S - 1) << FACE_POS_Y |
                     (y == 0) << FACE_NEG_Y | (z == S - 1) << FACE_POS_Z | (z == 0) << FACE_NEG_Z;
            const int steps[6][2] = {{x < S - 1, 1}, {x > 0, -1}, {y < S - 1, 256}, {y > 0, -256}, {z < S - 1, 16}, {z > 0, -16}};
            for (const auto& s : steps)
                if (s[0] && !seen[i + s[1]]) {
                    seen[i + s[1]] = true;
                    stack.push_back(i + s[1]);
                }
        }
        for (int a = 0; a < FACE_COUNT; ++a)
            for (int b = a + 1; b < FACE_COUNT; ++b)
                if ((faces >> a & 1) && (faces >> b & 1)) result.Join(a, b);
    }
    return result;
}

}  // namespace qs::client
