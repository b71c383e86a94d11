// Our raw chunk format (see FORMAT.md beside this file): versioned, a palette of type names and
// run-length cells, with a known maximum size so one buffer serves every transfer. Version 1 is
// the whole chunk; version 2 a chunk's difference from its generated terrain, for peers that grow
// the same island. The decoders check everything before they write a single voxel.
#pragma once

#include "voxel/chunk.h"
#include "voxel/chunk_difference.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qs::voxel {

class ContentCatalogue;

constexpr std::uint8_t RAW_CHUNK_VERSION = 1;       // the whole chunk
constexpr std::uint8_t RAW_DIFFERENCE_VERSION = 2;  // the cells that differ from the generated chunk
constexpr std::size_t RAW_PALETTE_MAX = MAX_CONTENT_VOXEL_TYPES + 1;
constexpr std::size_t RAW_NAME_MAX = 32;
constexpr std::size_t RAW_CHUNK_MAX_SIZE = 4 + 1 + 1 + RAW_PALETTE_MAX * (1 + RAW_NAME_MAX) + 2 +
                                           CHUNK_VOLUME * 3 + 2 + MAX_VOXEL_EXTRAS * 8;

class RawChunkCodec {
public:
    // Bytes written, or 0 when `capacity` is too small or the chunk holds more than 64 types.
    static std::size_t Encode(const Chunk& chunk, const ContentCatalogue& content, std::uint8_t* out,
                              std::size_t capacity);
    // True when `data` is a complete, consistent chunk; only then is `out`'s content replaced.
    // Otherwise `error` says why and `out` is untouched.
    static bool Decode(const std::uint8_t* data, std::size_t size, const ContentCatalogue& content, Chunk& out,
                       std::string* error = nullptr);

    // Version 2. Bytes written, or 0 when `capacity` is too small or the cells hold more than 64
    // types. Never larger than the whole chunk could be, so it fits the same buffer.
    static std::size_t EncodeDifference(const ChunkDifference& difference, const ContentCatalogue& content,
                                        std::uint8_t* out, std::size_t capacity);
    // The bytes EncodeDifference writes for it (when it holds at most 64 types).
    static std::size_t DifferenceSize(const ChunkDifference& difference, const ContentCatalogue& content);
    // True when `data` is a complete, well-formed difference; only then is `out` replaced. What
    // depends on the generated cells (extras on voxels, damage within resistance) is checked
    // when it is applied (ChunkDifference::ApplyTo).
    static bool DecodeDifference(const std::uint8_t* data, std::size_t size, const ContentCatalogue& content,
                                 ChunkDifference& out, std::string* error = nullptr);

    // The version byte of raw chunk data, or 0 when it is not raw chunk data at all.
    static int VersionOf(const std::uint8_t* data, std::size_t size);
};

}  // namespace qs::voxel
