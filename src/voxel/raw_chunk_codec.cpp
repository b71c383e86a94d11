/*
 * Packs a chunk into little-endian bytes and unpacks it with every field checked. The bytes hold a
 * magic, a version, a palette of type names, runs of equal cells and then the extras. Runs refer
 * to types by palette position and the palette spells out names, so writer and reader may number
 * their types differently. Encode scans the cells for the palette first and for the runs second.
 * Decode fills a chunk of its own and hands its content over as the last step.
 */
#include "voxel/raw_chunk_codec.h"

#include "voxel/content_catalogue.h"

#include <array>
#include <cstring>

namespace qs::voxel {

namespace {
constexpr std::uint8_t MAGIC[4] = {'Q', 'S', 'V', 'C'};

// Each read checks the bytes left before it moves, so a failed read changes neither the position
// nor the value.
struct Reader {
    const std::uint8_t* p;
    std::size_t left;
    bool U8(std::uint8_t& v) {
        if (left < 1) return false;
        v = *p++;
        --left;
        return true;
    }
    bool U16(std::uint16_t& v) {
        if (left < 2) return false;
        v = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
        p += 2;
        left -= 2;
        return true;
    }
    bool U32(std::uint32_t& v) {
        if (left < 4) return false;
        v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
            (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
        p += 4;
        left -= 4;
        return true;
    }
};

bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}
}  // namespace

std::size_t RawChunkCodec::Encode(const Chunk& chunk, const ContentCatalogue& content, std::uint8_t* out,
                                  std::size_t capacity) {
    // Worst case needs the full maximum; check once instead of on every byte.
    if (capacity < RAW_CHUNK_MAX_SIZE) return 0;
    // Palette position by type id, -1 while the type has none; the run pass looks up its cells'
    // types here.
    std::array<std::int16_t, MAX_VOXEL_TYPES> slot;
    slot.fill(-1);
    VoxelTypeId palette[RAW_PALETTE_MAX];
    std::size_t paletteCount = 0;
    // First pass: the palette, in order of first appearance.
    auto addType = [&](VoxelTypeId t) {
        if (slot[t] >= 0) return true;
        if (paletteCount == RAW_PALETTE_MAX) return false;
        slot[t] = static_cast<std::int16_t>(paletteCount);
        palette[paletteCount++] = t;
        return true;
    };
    if (chunk.IsUniform()) {
        if (!addType(chunk.TypeAt(0))) return 0;
    } else {
        for (int i = 0; i < CHUNK_VOLUME; ++i)
            if (!addType(chunk.TypeAt(i))) return 0;
    }
    std::uint8_t* p = out;
    std::memcpy(p, MAGIC, 4);
    p += 4;
    *p++ = RAW_CHUNK_VERSION;
    *p++ = static_cast<std::uint8_t>(paletteCount);
    for (std::size_t i = 0; i < paletteCount; ++i) {
        // A type without a definition gets a name of length 0, which Decode reads back as
        // EMPTY_VOXEL.
        const VoxelDefinition* def = content.Voxel(palette[i]);
        const std::string empty;
        const std::string& name = def ? def->name : empty;
        *p++ = static_cast<std::uint8_t>(name.size());
        std::memcpy(p, name.data(), name.size());
        p += name.size();
    }
    // The number of runs is known only after the loop, so its two bytes are skipped here and
    // filled in below.
    std::uint8_t* runCountAt = p;
    p += 2;
    std::uint16_t runs = 0;
    // Bits 0-5 hold the palette position, 6-7 the rotation and 8-11 the cell's top four bits:
    // position 3, rotation 2 and level 5 give 3 + 128 + 1280 = 1411.
    auto value = [&](Cell c) {
        return static_cast<std::uint16_t>(slot[CellType(c)] | (CellRotation(c) << 6) | ((c >> 12) << 8));
    };
    int i = 0;
    while (i < CHUNK_VOLUME) {
        Cell c = chunk.Get(i);
        int len = 1;
        // A uniform chunk needs no comparing, but runs of 256 end exactly at the chunk's end only
        // if CHUNK_VOLUME is a multiple of 256.
        if (chunk.IsUniform()) len = 256;
        else
            while (len < 256 && i + len < CHUNK_VOLUME && chunk.Get(i + len) == c) ++len;
        // The length is stored less one so that 256 fits in a byte, which is also why runs stop at
        // 256.
        std::uint16_t v = value(c);
        *p++ = static_cast<std::uint8_t>(v & 0xFF);
        *p++ = static_cast<std::uint8_t>(v >> 8);
        *p++ = static_cast<std::uint8_t>(len - 1);
        ++runs;
        i += len;
    }
    runCountAt[0] = static_cast<std::uint8_t>(runs & 0xFF);
    runCountAt[1] = static_cast<std::uint8_t>(runs >> 8);
    auto n = static_cast<std::uint16_t>(chunk.extras().size());
    *p++ = static_cast<std::uint8_t>(n & 0xFF);
    *p++ = static_cast<std::uint8_t>(n >> 8);
    // Decode accepts only rising indexes, so the chunk has to hold its extras sorted by index.
    for (const VoxelExtra& e : chunk.extras()) {
        const std::uint32_t t = e.tint;
        const std::uint8_t bytes[8] = {static_cast<std::uint8_t>(e.index & 0xFF), static_cast<std::uint8_t>(e.index >> 8),
                                       static_cast<std::uint8_t>(e.damage & 0xFF), static_cast<std::uint8_t>(e.damage >> 8),
                                       static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(t >> 8),
                                       static_cast<std::uint8_t>(t >> 16), static_cast<std::uint8_t>(t >> 24)};
        std::memcpy(p, bytes, 8);
        p += 8;
    }
    return static_cast<std::size_t>(p - out);
}

bool RawChunkCodec::Decode(const std::uint8_t* data, std::size_t size, const ContentCatalogue& content, Chunk& out,
                           std::string* error) {
    if (!data) return Fail(error, "no data");
    if (size > RAW_CHUNK_MAX_SIZE) return Fail(error, "larger than the format allows");
    Reader r{data, size};
    if (size < 4 || std::memcmp(data, MAGIC, 4) != 0) return Fail(error, "not raw chunk data");
    r.p += 4;
    r.left -= 4;
    std::uint8_t version = 0, paletteCount = 0;
    if (!r.U8(version) || version != RAW_CHUNK_VERSION) return Fail(error, "unknown version");
    if (!r.U8(paletteCount) || paletteCount == 0 || paletteCount > RAW_PALETTE_MAX) return Fail(error, "bad palette size");
    VoxelTypeId palette[RAW_PALETTE_MAX];
    for (int i = 0; i < paletteCount; ++i) {
        std::uint8_t len = 0;
        if (!r.U8(len) || len > RAW_NAME_MAX || r.left < len) return Fail(error, "truncated palette");
        if (len == 0) palette[i] = EMPTY_VOXEL;
        else {
            const VoxelDefinition* def = content.Voxel(std::string_view(reinterpret_cast<const char*>(r.p), len));
            if (!def) return Fail(error, "unknown voxel type in palette");
            palette[i] = def->id;
        }
        r.p += len;
        r.left -= len;
        // A type may have only one position; this refuses a second empty name too.
        for (int j = 0; j < i; ++j)
            if (palette[j] == palette[i]) return Fail(error, "repeated palette entry");
    }
    std::uint16_t runs = 0;
    if (!r.U16(runs) || runs == 0 || runs > CHUNK_VOLUME) return Fail(error, "bad run count");
    Chunk decoded(out.coord());
    Cell* cells = decoded.MutableCells();
    int filled = 0;
    for (int i = 0; i < runs; ++i) {
        std::uint16_t v = 0;
        std::uint8_t lenMinusOne = 0;
        if (!r.U16(v) || !r.U8(lenMinusOne)) return Fail(error, "truncated runs");
        int idx = v & 0x3F, rot = (v >> 6) & 3, level = (v >> 8) & 0xF;
        // The top four bits must be 0, and a position past the palette would read an entry that
        // was never set.
        if ((v >> 12) != 0 || idx >= paletteCount) return Fail(error, "bad run value");
        if (palette[idx] == EMPTY_VOXEL && (rot != 0 || level != 0)) return Fail(error, "empty voxel with rotation or amount");
        int len = lenMinusOne + 1;
        // Checked before the cells are written, so no run can write past the chunk; the test after
        // the loop catches runs that fall short.
        if (filled + len > CHUNK_VOLUME) return Fail(error, "runs exceed the chunk");
        // A cell keeps its type in bits 0-9, rotation in 10-11 and level in 12-15: type 7,
        // rotation 2 and level 5 give 7 + 2048 + 20480 = 22535.
        Cell c = static_cast<Cell>(palette[idx] | (rot << 10) | (level << 12));
        for (int k = 0; k < len; ++k) cells[filled + k] = c;
        filled += len;
    }
    if (filled != CHUNK_VOLUME) return Fail(error, "runs do not fill the chunk");
    std::uint16_t extras = 0;
    if (!r.U16(extras) || extras > MAX_VOXEL_EXTRAS) return Fail(error, "bad extra count");
    // Starting at -1 lets index 0 come first, while the <= test below refuses repeats as well as
    // disorder.
    int previous = -1;
    for (int i = 0; i < extras; ++i) {
        std::uint16_t index = 0, damage = 0;
        std::uint32_t tint = 0;
        if (!r.U16(index) || !r.U16(damage) || !r.U32(tint)) return Fail(error, "truncated extras");
        if (index >= CHUNK_VOLUME || index <= previous) return Fail(error, "extras out of order");
        const VoxelDefinition* def = content.Voxel(CellType(cells[index]));
        if (!def) return Fail(error, "extra on an empty voxel");
        if (damage == 0 && tint == WHITE_TINT) return Fail(error, "extra without content");
        // With resistancePoints 10, damage 1 to 9 is accepted; damage 0 passes only with a tint
        // other than WHITE_TINT.
        if (damage > 0 && damage >= def->resistancePoints) return Fail(error, "damage beyond resistance");
        previous = index;
        decoded.SetDamage(index, damage);
        decoded.SetTint(index, tint);
    }
    if (r.left != 0) return Fail(error, "trailing bytes");
    decoded.Compact();
    out.TakeContentFrom(std::move(decoded));
    return true;
}

}  // namespace qs::voxel
