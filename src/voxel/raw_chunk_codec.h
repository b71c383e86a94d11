// Our raw chunk format (see FORMAT.md beside this file): versioned, a palette of type names and
// run-length cells, with a known maximum size so one buffer serves every transfer. The decoder
// checks everything before it writes a single voxel of the target chunk.
#pragma once

#include "voxel/chunk.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qs::voxel {

class ContentCatalogue;

constexpr std::uint8_t RAW_CHUNK_VERSION = 1;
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
};

}  // namespace qs::voxel
