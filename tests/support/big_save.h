// A save of many modified chunks for the programs' fault tests: a square of columns over the
// island's centre, their top `layers` chunks each a seeded jumble of a few blocks, so that saving,
// loading and sending it take a while and do not compress away. Header-only; the test links the
// voxel layer.
#pragma once

#include "voxel/content_catalogue.h"
#include "voxel/raw_chunk_codec.h"
#include "voxel/world_hash.h"
#include "voxel/world_save.h"

#include <cstdio>
#include <string>
#include <vector>

namespace qs::test {

// Writes `side` x `side` x `layers` chunks of world "Island" with `seed` to `path`; answers the
// world hash of what it wrote.
inline std::uint64_t WriteBigSave(const std::string& path, int side, std::int32_t seed, const voxel::ContentCatalogue& content,
                                  int layers = 1) {
    const char* names[] = {"Stone", "Dirt", "Sand", "Glass", "Brick", "Planks"};
    std::vector<voxel::VoxelTypeId> types;
    for (const char* n : names)
        if (const voxel::VoxelDefinition* d = content.Voxel(n)) types.push_back(d->id);
    voxel::SaveSnapshot save;
    save.path = path;
    std::vector<std::uint8_t> raw(voxel::RAW_CHUNK_MAX_SIZE);
    std::uint32_t state = static_cast<std::uint32_t>(seed) * 2654435761u + 1;
    std::uint64_t hash = 0;
    for (int x = 0; x < side; ++x)
        for (int z = 0; z < side; ++z)
            for (int y = 8 - layers; y < 8; ++y) {
                voxel::Chunk c({x - side / 2, y, z - side / 2});
                for (int i = 0; i < voxel::CHUNK_VOLUME; ++i) {
                    state = state * 1664525u + 1013904223u;
                    // Runs of one to four cells, so the data is neither flat nor all single cells.
                    if ((state >> 30) == 0 || i == 0) c.Set(i, voxel::MakeCell(types[(state >> 8) % types.size()]));
                    else c.Set(i, c.Get(i - 1));
                }
                hash += voxel::WorldHashTerm(c, content);
                const std::size_t n = voxel::RawChunkCodec::Encode(c, content, raw.data(), raw.size());
                save.chunks.push_back({c.coord(), std::vector<std::uint8_t>(raw.begin(), raw.begin() + static_cast<long>(n))});
            }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    save.meta = {{"world", "Island"}, {"seed", std::to_string(seed)}, {"saveNumber", "1"}, {"contentHash", hex}};
    std::string error;
    if (!voxel::WorldSave::Write(save, &error)) std::fprintf(stderr, "big save not written: %s\n", error.c_str());
    return hash;
}

// The world hash of the chunks a save file holds (decoded), and whether every one decoded.
inline bool HashOfSave(const std::string& path, const voxel::ContentCatalogue& content, std::uint64_t& hash,
                       voxel::SaveMeta& meta, std::string& error) {
    std::vector<voxel::SavedChunk> chunks;
    if (!voxel::WorldSave::Read(path, chunks, meta, &error)) return false;
    hash = 0;
    for (const voxel::SavedChunk& s : chunks) {
        voxel::Chunk c(s.coord);
        if (!voxel::RawChunkCodec::Decode(s.raw.data(), s.raw.size(), content, c, &error)) return false;
        hash += voxel::WorldHashTerm(c, content);
    }
    return true;
}

}  // namespace qs::test
