#include "voxel/raw_chunk_codec.h"

#include "voxel/content_catalogue.h"

#include <array>
#include <cstring>

namespace qs::voxel {

namespace {
constexpr std::uint8_t MAGIC[4] = {'Q', 'S', 'V', 'C'};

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
    bool U24(std::uint32_t& v) {
        if (left < 3) return false;
        v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
        p += 3;
        left -= 3;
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

void PutU16(std::uint8_t*& p, std::uint16_t v) {
    *p++ = static_cast<std::uint8_t>(v & 0xFF);
    *p++ = static_cast<std::uint8_t>(v >> 8);
}

void PutHeader(std::uint8_t*& p, std::uint8_t version) {
    std::memcpy(p, MAGIC, 4);
    p += 4;
    *p++ = version;
}

// The palette of one chunk or difference, in order of first appearance.
struct Palette {
    std::array<std::int16_t, MAX_VOXEL_TYPES> slot;
    VoxelTypeId types[RAW_PALETTE_MAX];
    std::size_t count = 0;
    Palette() { slot.fill(-1); }
    // False past RAW_PALETTE_MAX types.
    bool Add(VoxelTypeId t) {
        if (slot[t] >= 0) return true;
        if (count == RAW_PALETTE_MAX) return false;
        slot[t] = static_cast<std::int16_t>(count);
        types[count++] = t;
        return true;
    }
    static const std::string& Name(const ContentCatalogue& content, VoxelTypeId t) {
        static const std::string empty;
        const VoxelDefinition* def = content.Voxel(t);
        return def ? def->name : empty;
    }
    std::size_t Bytes(const ContentCatalogue& content) const {
        std::size_t n = 1;
        for (std::size_t i = 0; i < count; ++i) n += 1 + Name(content, types[i]).size();
        return n;
    }
    void Write(std::uint8_t*& p, const ContentCatalogue& content) const {
        *p++ = static_cast<std::uint8_t>(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::string& name = Name(content, types[i]);
            *p++ = static_cast<std::uint8_t>(name.size());
            std::memcpy(p, name.data(), name.size());
            p += name.size();
        }
    }
};

// Names to type ids; the count has been read and checked by the caller.
bool ReadPalette(Reader& r, int count, const ContentCatalogue& content, VoxelTypeId* palette, std::string* error) {
    for (int i = 0; i < count; ++i) {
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
        for (int j = 0; j < i; ++j)
            if (palette[j] == palette[i]) return Fail(error, "repeated palette entry");
    }
    return true;
}

void WriteExtras(std::uint8_t*& p, const std::vector<VoxelExtra>& extras) {
    PutU16(p, static_cast<std::uint16_t>(extras.size()));
    for (const VoxelExtra& e : extras) {
        const std::uint32_t t = e.tint;
        const std::uint8_t bytes[8] = {static_cast<std::uint8_t>(e.index & 0xFF), static_cast<std::uint8_t>(e.index >> 8),
                                       static_cast<std::uint8_t>(e.damage & 0xFF), static_cast<std::uint8_t>(e.damage >> 8),
                                       static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(t >> 8),
                                       static_cast<std::uint8_t>(t >> 16), static_cast<std::uint8_t>(t >> 24)};
        std::memcpy(p, bytes, 8);
        p += 8;
    }
}

// The extras in order, each with content; what they lie on is the caller's to check.
bool ReadExtras(Reader& r, std::vector<VoxelExtra>& out, std::string* error) {
    std::uint16_t count = 0;
    if (!r.U16(count) || count > MAX_VOXEL_EXTRAS) return Fail(error, "bad extra count");
    out.clear();
    out.reserve(count);
    int previous = -1;
    for (int i = 0; i < count; ++i) {
        std::uint16_t index = 0, damage = 0;
        std::uint32_t tint = 0;
        if (!r.U16(index) || !r.U16(damage) || !r.U32(tint)) return Fail(error, "truncated extras");
        if (index >= CHUNK_VOLUME || index <= previous) return Fail(error, "extras out of order");
        if (damage == 0 && tint == WHITE_TINT) return Fail(error, "extra without content");
        previous = index;
        out.push_back({index, damage, tint});
    }
    return true;
}

// Magic and version; false (with why) when the data is not of `version`.
bool ReadHeader(Reader& r, std::uint8_t version, std::string* error) {
    if (r.left < 4 || std::memcmp(r.p, MAGIC, 4) != 0) return Fail(error, "not raw chunk data");
    r.p += 4;
    r.left -= 4;
    std::uint8_t v = 0;
    if (r.U8(v) && v == version) return true;
    if (v == RAW_DIFFERENCE_VERSION) return Fail(error, "a chunk difference, not a whole chunk");
    if (v == RAW_CHUNK_VERSION) return Fail(error, "a whole chunk, not a chunk difference");
    return Fail(error, "unknown version");
}

// Run values and difference cells share these bits: palette index, rotation, amount.
std::uint32_t CellBits(const Palette& palette, Cell c) {
    return static_cast<std::uint32_t>(palette.slot[CellType(c)]) | (static_cast<std::uint32_t>(CellRotation(c)) << 6) |
           (static_cast<std::uint32_t>(c >> 12) << 8);
}

bool ReadCellBits(std::uint32_t bits, const VoxelTypeId* palette, int paletteCount, Cell& out, std::string* error,
                  const char* badValue) {
    const int idx = static_cast<int>(bits & 0x3F), rot = static_cast<int>((bits >> 6) & 3);
    const int level = static_cast<int>((bits >> 8) & 0xF);
    if ((bits >> 12) != 0 || idx >= paletteCount) return Fail(error, badValue);
    if (palette[idx] == EMPTY_VOXEL && (rot != 0 || level != 0)) return Fail(error, "empty voxel with rotation or amount");
    out = static_cast<Cell>(palette[idx] | (rot << 10) | (level << 12));
    return true;
}
}  // namespace

int RawChunkCodec::VersionOf(const std::uint8_t* data, std::size_t size) {
    if (!data || size < 5 || std::memcmp(data, MAGIC, 4) != 0) return 0;
    return data[4];
}

std::size_t RawChunkCodec::Encode(const Chunk& chunk, const ContentCatalogue& content, std::uint8_t* out,
                                  std::size_t capacity) {
    // Worst case needs the full maximum; check once instead of on every byte.
    if (capacity < RAW_CHUNK_MAX_SIZE) return 0;
    Palette palette;
    if (chunk.IsUniform()) {
        if (!palette.Add(chunk.TypeAt(0))) return 0;
    } else {
        for (int i = 0; i < CHUNK_VOLUME; ++i)
            if (!palette.Add(chunk.TypeAt(i))) return 0;
    }
    std::uint8_t* p = out;
    PutHeader(p, RAW_CHUNK_VERSION);
    palette.Write(p, content);
    std::uint8_t* runCountAt = p;
    p += 2;
    std::uint16_t runs = 0;
    int i = 0;
    while (i < CHUNK_VOLUME) {
        Cell c = chunk.Get(i);
        int len = 1;
        if (chunk.IsUniform()) len = 256;
        else
            while (len < 256 && i + len < CHUNK_VOLUME && chunk.Get(i + len) == c) ++len;
        PutU16(p, static_cast<std::uint16_t>(CellBits(palette, c)));
        *p++ = static_cast<std::uint8_t>(len - 1);
        ++runs;
        i += len;
    }
    PutU16(runCountAt, runs);
    WriteExtras(p, chunk.extras());
    return static_cast<std::size_t>(p - out);
}

bool RawChunkCodec::Decode(const std::uint8_t* data, std::size_t size, const ContentCatalogue& content, Chunk& out,
                           std::string* error) {
    if (!data) return Fail(error, "no data");
    if (size > RAW_CHUNK_MAX_SIZE) return Fail(error, "larger than the format allows");
    Reader r{data, size};
    if (!ReadHeader(r, RAW_CHUNK_VERSION, error)) return false;
    std::uint8_t paletteCount = 0;
    if (!r.U8(paletteCount) || paletteCount == 0 || paletteCount > RAW_PALETTE_MAX) return Fail(error, "bad palette size");
    VoxelTypeId palette[RAW_PALETTE_MAX];
    if (!ReadPalette(r, paletteCount, content, palette, error)) return false;
    std::uint16_t runs = 0;
    if (!r.U16(runs) || runs == 0 || runs > CHUNK_VOLUME) return Fail(error, "bad run count");
    Chunk decoded(out.coord());
    Cell* cells = decoded.MutableCells();
    int filled = 0;
    for (int i = 0; i < runs; ++i) {
        std::uint16_t v = 0;
        std::uint8_t lenMinusOne = 0;
        if (!r.U16(v) || !r.U8(lenMinusOne)) return Fail(error, "truncated runs");
        Cell c = 0;
        if (!ReadCellBits(v, palette, paletteCount, c, error, "bad run value")) return false;
        int len = lenMinusOne + 1;
        if (filled + len > CHUNK_VOLUME) return Fail(error, "runs exceed the chunk");
        for (int k = 0; k < len; ++k) cells[filled + k] = c;
        filled += len;
    }
    if (filled != CHUNK_VOLUME) return Fail(error, "runs do not fill the chunk");
    std::vector<VoxelExtra> extras;
    if (!ReadExtras(r, extras, error)) return false;
    for (const VoxelExtra& e : extras) {
        const VoxelDefinition* def = content.Voxel(CellType(cells[e.index]));
        if (!def) return Fail(error, "extra on an empty voxel");
        if (e.damage > 0 && e.damage >= def->resistancePoints) return Fail(error, "damage beyond resistance");
        decoded.SetDamage(e.index, e.damage);
        decoded.SetTint(e.index, e.tint);
    }
    if (r.left != 0) return Fail(error, "trailing bytes");
    decoded.Compact();
    out.TakeContentFrom(std::move(decoded));
    return true;
}

// A cell of a difference is 24 bits: its index in bits 0-11, then the bits of a run value
// (palette index, rotation, amount) in bits 12-23.
std::size_t RawChunkCodec::DifferenceSize(const ChunkDifference& difference, const ContentCatalogue& content) {
    Palette palette;
    for (const CellChange& c : difference.cells)
        if (!palette.Add(CellType(c.cell))) break;
    return 5 + palette.Bytes(content) + 2 + 3 * difference.cells.size() + 2 + 8 * difference.extras.size();
}

std::size_t RawChunkCodec::EncodeDifference(const ChunkDifference& difference, const ContentCatalogue& content,
                                            std::uint8_t* out, std::size_t capacity) {
    if (difference.cells.size() > static_cast<std::size_t>(CHUNK_VOLUME) || difference.extras.size() > MAX_VOXEL_EXTRAS)
        return 0;
    Palette palette;
    for (const CellChange& c : difference.cells)
        if (!palette.Add(CellType(c.cell))) return 0;
    if (capacity < DifferenceSize(difference, content)) return 0;
    std::uint8_t* p = out;
    PutHeader(p, RAW_DIFFERENCE_VERSION);
    palette.Write(p, content);
    PutU16(p, static_cast<std::uint16_t>(difference.cells.size()));
    for (const CellChange& c : difference.cells) {
        const std::uint32_t v = (c.index & 0xFFFu) | (CellBits(palette, c.cell) << 12);
        *p++ = static_cast<std::uint8_t>(v);
        *p++ = static_cast<std::uint8_t>(v >> 8);
        *p++ = static_cast<std::uint8_t>(v >> 16);
    }
    WriteExtras(p, difference.extras);
    return static_cast<std::size_t>(p - out);
}

bool RawChunkCodec::DecodeDifference(const std::uint8_t* data, std::size_t size, const ContentCatalogue& content,
                                     ChunkDifference& out, std::string* error) {
    if (!data) return Fail(error, "no data");
    if (size > RAW_CHUNK_MAX_SIZE) return Fail(error, "larger than the format allows");
    Reader r{data, size};
    if (!ReadHeader(r, RAW_DIFFERENCE_VERSION, error)) return false;
    std::uint8_t paletteCount = 0;
    if (!r.U8(paletteCount) || paletteCount > RAW_PALETTE_MAX) return Fail(error, "bad palette size");
    VoxelTypeId palette[RAW_PALETTE_MAX];
    if (!ReadPalette(r, paletteCount, content, palette, error)) return false;
    std::uint16_t count = 0;
    if (!r.U16(count) || count > CHUNK_VOLUME) return Fail(error, "bad cell count");
    ChunkDifference d;
    d.cells.reserve(count);
    int previous = -1;
    for (int i = 0; i < count; ++i) {
        std::uint32_t v = 0;
        if (!r.U24(v)) return Fail(error, "truncated cells");
        const int index = static_cast<int>(v & 0xFFF);
        if (index <= previous) return Fail(error, "cells out of order");
        Cell c = 0;
        if (!ReadCellBits(v >> 12, palette, paletteCount, c, error, "bad cell value")) return false;
        previous = index;
        d.cells.push_back({static_cast<std::uint16_t>(index), c});
    }
    if (!ReadExtras(r, d.extras, error)) return false;
    if (r.left != 0) return Fail(error, "trailing bytes");
    out = std::move(d);
    return true;
}

}  // namespace qs::voxel
