#include "client/terrain/chunk_culler.h"

#include "client/terrain/block_looks.h"
#include "voxel/chunk_faces.h"

#include <cmath>

namespace qs::client {
namespace {

constexpr int OPPOSITE[FACE_COUNT] = {FACE_NEG_X, FACE_POS_X, FACE_NEG_Y, FACE_POS_Y, FACE_NEG_Z, FACE_POS_Z};

}  // namespace

void ChunkCuller::Walk(const glm::vec3& eye, const Bounds& b, const OpeningsOf& openings, const InFrustum& inFrustum,
                       std::vector<voxel::ChunkCoord>& out) {
    out.clear();
    _visits.clear();
    _queue.clear();
    const voxel::ChunkCoord start{static_cast<int>(std::floor(eye.x / 16.0f)), static_cast<int>(std::floor(eye.y / 16.0f)),
                                  static_cast<int>(std::floor(eye.z / 16.0f))};
    auto inRange = [&](const voxel::ChunkCoord& c) {
        const int dx = c.x - start.x, dz = c.z - start.z;
        return c.y >= b.minChunkY && c.y <= b.maxChunkY && dx * dx + dz * dz <= b.viewDistance * b.viewDistance;
    };
    if (start.y < b.minChunkY || start.y > b.maxChunkY) {
        for (int y = b.minChunkY; y <= b.maxChunkY; ++y)
            for (int z = -b.viewDistance; z <= b.viewDistance; ++z)
                for (int x = -b.viewDistance; x <= b.viewDistance; ++x) {
                    const voxel::ChunkCoord c{start.x + x, y, start.z + z};
                    if (inRange(c) && inFrustum(c)) out.push_back(c);
                }
        return;
    }
    out.push_back(start);
    _visits[start].listed = true;
    auto enter = [&](const voxel::ChunkCoord& from, int face) {
        const voxel::ChunkCoord n = voxel::FaceNeighbour(from, face);
        // Only away from the eye: the neighbour's centre lies further along the step than the eye.
        const glm::vec3 centre(n.x * 16.0f + 8.0f, n.y * 16.0f + 8.0f, n.z * 16.0f + 8.0f);
        const voxel::ChunkCoord d = voxel::FACE_OFFSETS[face];
        if ((centre.x - eye.x) * d.x + (centre.y - eye.y) * d.y + (centre.z - eye.z) * d.z <= 0) return;
        if (!inRange(n) || !inFrustum(n)) return;
        Visit& v = _visits[n];
        const int entry = OPPOSITE[face];
        if (v.entered & (1u << entry)) return;
        v.entered |= static_cast<std::uint8_t>(1u << entry);
        if (!v.listed) {
            v.listed = true;
            out.push_back(n);
        }
        _queue.emplace_back(n, entry);
    };
    for (int f = 0; f < FACE_COUNT; ++f) enter(start, f);
    for (std::size_t k = 0; k < _queue.size(); ++k) {
        const auto [c, entry] = _queue[k];
        const ChunkOpenings* o = openings(c);
        for (int f = 0; f < FACE_COUNT; ++f)
            if (f != entry && (!o || o->Connects(entry, f))) enter(c, f);
    }
}

}  // namespace qs::client
