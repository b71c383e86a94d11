#include "voxel/chunk.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qs::voxel {

Cell MakeCell(VoxelTypeId type, int rotation, float amount) {
    int level = 0;
    if (!(amount >= 31.0f / 32.0f)) {
        // Level 0 means full, so small amounts are raised to 1: 0.5 gives 8, while 0.01 rounds to
        // 0 and becomes 1. From 31/32 up, rounding would give 16, which does not fit four bits.
        level = static_cast<int>(std::lround(std::clamp(amount, 0.0f, 1.0f) * 16.0f));
        level = std::clamp(level, 1, 15);
    }
    return static_cast<Cell>((type & 0x3FF) | ((rotation & 3) << 10) | (level << 12));
}

int FloorToCell(double v) {
    // The negated comparison also catches NaN, which ends up at the lower limit.
    if (!(v > -CELL_LIMIT)) return static_cast<int>(-CELL_LIMIT);
    if (!(v < CELL_LIMIT)) return static_cast<int>(CELL_LIMIT);
    // Rounds down rather than towards zero, so -0.5 falls in cell -1 and then in chunk -1.
    return static_cast<int>(std::floor(v));
}

ChunkCoord ChunkCoord::OfPosition(const glm::dvec3& p) {
    return OfCell(FloorToCell(p.x), FloorToCell(p.y), FloorToCell(p.z));
}

void Chunk::Set(int index, Cell cell) {
    if (!_cells) {
        // Writing the value the chunk already repeats must not allocate an array.
        if (cell == _uniform) return;
        MutableCells();
    }
    _cells[index] = cell;
}

void Chunk::Fill(Cell cell) {
    // Extras are left alone here; a caller that wants them gone clears them separately.
    _cells.reset();
    _uniform = cell;
}

Cell* Chunk::MutableCells() {
    if (!_cells) {
        _cells.reset(new Cell[CHUNK_VOLUME]);
        std::fill(_cells.get(), _cells.get() + CHUNK_VOLUME, _uniform);
    }
    return _cells.get();
}

void Chunk::Compact() {
    if (!_cells) return;
    Cell first = _cells[0];
    for (int i = 1; i < CHUNK_VOLUME; ++i)
        if (_cells[i] != first) return;
    Fill(first);
}

VoxelExtra* Chunk::FindExtra(int index) {
    auto it = std::lower_bound(_extras.begin(), _extras.end(), index,
                               [](const VoxelExtra& e, int i) { return e.index < i; });
    // The pointer is good only until an extra is inserted or erased.
    return it != _extras.end() && it->index == index ? &*it : nullptr;
}

std::uint16_t Chunk::DamageAt(int index) const {
    auto* e = const_cast<Chunk*>(this)->FindExtra(index);
    return e ? e->damage : 0;
}

std::uint32_t Chunk::TintAt(int index) const {
    auto* e = const_cast<Chunk*>(this)->FindExtra(index);
    return e ? e->tint : WHITE_TINT;
}

void Chunk::DropDefaultExtra(int index) {
    std::erase_if(_extras, [index](const VoxelExtra& e) {
        // Both values must be default: clearing the damage of a tinted voxel keeps its entry.
        return e.index == index && e.damage == 0 && e.tint == WHITE_TINT;
    });
}

void Chunk::SetDamage(int index, std::uint16_t damage) {
    if (VoxelExtra* e = FindExtra(index)) {
        e->damage = damage;
        // This may erase the entry, so e must not be used afterwards.
        DropDefaultExtra(index);
        return;
    }
    // Past the cap a voxel keeps no partial damage; the next hit starts again. The cap keeps the
    // raw format's maximum size small, and no real play reaches it.
    if (damage == 0 || _extras.size() >= MAX_VOXEL_EXTRAS) return;
    VoxelExtra e{static_cast<std::uint16_t>(index), damage, WHITE_TINT};
    // Inserting at the lower bound keeps the order that the binary search in FindExtra relies on.
    _extras.insert(std::lower_bound(_extras.begin(), _extras.end(), e,
                                    [](const VoxelExtra& a, const VoxelExtra& b) { return a.index < b.index; }),
                   e);
}

void Chunk::SetTint(int index, std::uint32_t tint) {
    if (VoxelExtra* e = FindExtra(index)) {
        e->tint = tint;
        DropDefaultExtra(index);
        return;
    }
    if (tint == WHITE_TINT || _extras.size() >= MAX_VOXEL_EXTRAS) return;
    VoxelExtra e{static_cast<std::uint16_t>(index), 0, tint};
    _extras.insert(std::lower_bound(_extras.begin(), _extras.end(), e,
                                    [](const VoxelExtra& a, const VoxelExtra& b) { return a.index < b.index; }),
                   e);
}

void Chunk::CopyContentFrom(const Chunk& other) {
    if (other._cells) {
        MutableCells();
        std::memcpy(_cells.get(), other._cells.get(), sizeof(Cell) * CHUNK_VOLUME);
    } else {
        Fill(other._uniform);
    }
    _extras = other._extras;
}

void Chunk::TakeContentFrom(Chunk&& other) {
    // The source is left without an array, so it then reads as its own repeated value.
    _cells = std::move(other._cells);
    _uniform = other._uniform;
    _extras = std::move(other._extras);
}

bool Chunk::SameContent(const Chunk& other) const {
    if (_extras.size() != other._extras.size()) return false;
    for (std::size_t i = 0; i < _extras.size(); ++i)
        if (_extras[i].index != other._extras[i].index || _extras[i].damage != other._extras[i].damage ||
            _extras[i].tint != other._extras[i].tint)
            return false;
    for (int i = 0; i < CHUNK_VOLUME; ++i)
        if (Get(i) != other.Get(i)) return false;
    return true;
}

std::size_t Chunk::HeapBytes() const {
    return (_cells ? sizeof(Cell) * CHUNK_VOLUME : 0) + _extras.capacity() * sizeof(VoxelExtra) +
           _changesWritten.capacity();
}

}  // namespace qs::voxel
