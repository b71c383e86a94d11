// Which faces of a chunk see each other through it: a path of cells that do not hide what lies
// behind them (air, water, leaves, glass) joins two faces. The renderer walks from the eye's
// chunk only through such paths, so rock closed off behind a cliff and the ground under the
// island are never drawn.
#pragma once

#include <cstdint>

namespace qs::client {

class BlockLookTable;
class ChunkNeighbourhood;

class ChunkOpenings {
public:
    static ChunkOpenings Of(const ChunkNeighbourhood& cells, const BlockLookTable& looks);  // the centre chunk
    static ChunkOpenings Open();  // every face sees every other (open air, a chunk not meshed yet)
    static ChunkOpenings Closed() { return {}; }

    // Faces as Face (+x, -x, +y, -y, +z, -z).
    bool Connects(int a, int b) const { return a != b && (_pairs >> PairBit(a, b)) & 1u; }
    void Join(int a, int b) {
        if (a != b) _pairs |= 1u << PairBit(a, b);
    }
    bool operator==(const ChunkOpenings&) const = default;

private:
    static int PairBit(int a, int b) {
        if (a > b) {
            const int t = a;
            a = b;
            b = t;
        }
        return a * 6 + b;  // below 30: a < b
    }
    std::uint32_t _pairs = 0;
};

}  // namespace qs::client
