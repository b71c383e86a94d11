#include "client/terrain/voxel_light.h"

#include "client/terrain/block_looks.h"

#include <algorithm>

namespace qs::client {

using N = ChunkNeighbourhood;

namespace {
constexpr int MARGIN = 3;  // cells around the chunk an edit's quick light reads and patches
}  // namespace

void VoxelLight::ReadOpacity(const ChunkNeighbourhood& cells, const BlockLookTable& looks, int lo, int hi) {
    constexpr int VOLUME = PAD * PAD * PAD;
    _opacity.assign(VOLUME, MAX_LEVEL);  // the border walls stay at full opacity
    _sky.assign(VOLUME, 0);
    _block.assign(VOLUME, 0);
    for (auto& q : _queue) q.clear();
    for (int y = lo; y < hi; ++y)
        for (int z = lo; z < hi; ++z) {
            int i = Index(lo, y, z);
            for (int x = lo; x < hi; ++x, ++i) {
                const voxel::Cell c = cells.At(x, y, z);
                _opacity[i] = static_cast<std::uint8_t>(looks.OpacityOf(c));
                if (const int emits = looks.Get(voxel::CellType(c)).light; emits > 0) {
                    _block[i] = static_cast<std::uint8_t>(emits);
                    _queue[emits].push_back(i);
                }
            }
        }
}

void VoxelLight::Compute(const ChunkNeighbourhood& cells, const BlockLookTable& looks) {
    ReadOpacity(cells, looks, N::LO, N::HI);
    Spread(_block);

    // Straight down from the sky, then sideways and into overhangs.
    for (int z = N::LO; z < N::HI; ++z)
        for (int x = N::LO; x < N::HI; ++x) {
            int s = cells.SunAbove(x, z);
            for (int y = N::HI - 1; y >= N::LO && s > 0; --y) {
                const int i = Index(x, y, z);
                s = std::max(0, s - _opacity[i]);
                _sky[i] = static_cast<std::uint8_t>(s);
                if (s > 1) _queue[s].push_back(i);
            }
        }
    Spread(_sky);
}

void VoxelLight::Load(const ChunkNeighbourhood& cells, const BlockLookTable& looks, const StoredLevels& stored) {
    // Only what the mesh reads and the few steps of spreading below reach: the main thread's
    // share of an edit stays small.
    constexpr int S = voxel::CHUNK_SIZE;
    ReadOpacity(cells, looks, -MARGIN, S + MARGIN);  // seeds the light-giving cells
    for (auto& q : _queue) q.clear();
    const voxel::ChunkCoord c = cells.coord();
    for (int cy = -1; cy <= 1; ++cy)
        for (int cz = -1; cz <= 1; ++cz)
            for (int cx = -1; cx <= 1; ++cx) {
                const std::vector<std::uint8_t>* levels = stored({c.x + cx, c.y + cy, c.z + cz});
                if (levels && levels->size() != static_cast<std::size_t>(voxel::CHUNK_VOLUME)) levels = nullptr;
                // The part of this chunk inside the box.
                auto from = [](int c) { return std::max(0, -MARGIN - c * voxel::CHUNK_SIZE); };
                auto to = [](int c) { return std::min(voxel::CHUNK_SIZE, voxel::CHUNK_SIZE + MARGIN - c * voxel::CHUNK_SIZE); };
                for (int y = from(cy); y < to(cy); ++y)
                    for (int z = from(cz); z < to(cz); ++z)
                        for (int x = from(cx); x < to(cx); ++x) {
                            const int i = Index(cx * S + x, cy * S + y, cz * S + z);
                            const int sky = levels ? (*levels)[voxel::VoxelIndex(x, y, z)] >> 4 : MAX_LEVEL;
                            const int block = levels ? (*levels)[voxel::VoxelIndex(x, y, z)] & 15 : 0;
                            _sky[i] = static_cast<std::uint8_t>(_opacity[i] >= MAX_LEVEL ? 0 : sky);
                            _block[i] = static_cast<std::uint8_t>(std::max<int>(_block[i], block));
                        }
            }
    // A couple of steps of spreading around the chunk: enough for a broken block to take the
    // light of the cells beside it.
    for (int pass = 0; pass < 2; ++pass)
        for (int y = -2; y < S + 2; ++y)
            for (int z = -2; z < S + 2; ++z)
                for (int x = -2; x < S + 2; ++x) {
                    const int i = Index(x, y, z);
                    if (_opacity[i] >= MAX_LEVEL) continue;
                    int sky = _sky[i], block = _block[i];
                    for (int step : {1, -1, PAD, -PAD, PAD * PAD, -PAD * PAD}) {
                        // Sunlight falling straight down loses nothing in clear cells.
                        const int skyFrom = step == PAD * PAD && _sky[i + step] == MAX_LEVEL ? MAX_LEVEL + 1 : _sky[i + step];
                        sky = std::max(sky, skyFrom - 1 - _opacity[i]);
                        block = std::max(block, _block[i + step] - 1 - _opacity[i]);
                    }
                    _sky[i] = static_cast<std::uint8_t>(std::clamp(sky, 0, MAX_LEVEL));
                    _block[i] = static_cast<std::uint8_t>(std::clamp(block, 0, MAX_LEVEL));
                }
}

// Brightest first: a cell's level is final once its turn comes, so each spreads once.
void VoxelLight::Spread(std::vector<std::uint8_t>& level) {
    const int steps[6] = {1, -1, PAD, -PAD, PAD * PAD, -PAD * PAD};
    for (int l = MAX_LEVEL; l > 1; --l) {
        std::vector<int>& q = _queue[l];
        for (std::size_t k = 0; k < q.size(); ++k) {
            const int i = q[k];
            if (level[i] != l) continue;  // raised again since it was queued
            for (int s : steps) {
                const int n = i + s;
                const int reach = l - 1 - _opacity[n];
                if (reach > level[n]) {
                    level[n] = static_cast<std::uint8_t>(reach);
                    if (reach > 1) _queue[reach].push_back(n);
                }
            }
        }
        q.clear();
    }
}

void VoxelLight::CopyChunkLevels(std::vector<std::uint8_t>& out) const {
    out.resize(voxel::CHUNK_VOLUME);
    for (int y = 0; y < voxel::CHUNK_SIZE; ++y)
        for (int z = 0; z < voxel::CHUNK_SIZE; ++z)
            for (int x = 0; x < voxel::CHUNK_SIZE; ++x) {
                const int i = Index(x, y, z);
                out[voxel::VoxelIndex(x, y, z)] = static_cast<std::uint8_t>((_sky[i] << 4) | _block[i]);
            }
}

}  // namespace qs::client
