// The raw chunk decoder (live chunk changes, late-join answers and saves all carry it): any bytes
// either decode to a chunk that encodes and decodes back to the same content, or are refused
// with the target chunk untouched.
#include "fuzz_support.h"
#include "voxel/content_catalogue.h"
#include "voxel/raw_chunk_codec.h"
#include "voxel/terrain_generator.h"

#include <vector>

using namespace qs;
using namespace qs::voxel;

namespace {

// Seeds: the generated chunks of the island's shore and hills, and a few edited ones.
void Record() {
    const ContentCatalogue& content = fuzz::Content();
    const WorldDefinition* island = content.World("Island");
    if (!island) return;
    TerrainGenerator generator(*island, content);
    std::vector<std::uint8_t> raw(RAW_CHUNK_MAX_SIZE);
    int n = 0;
    for (int x = -3; x <= 3; x += 2)
        for (int y = 2; y <= 5; ++y) {
            Chunk c({x, y, 1});
            generator.Generate(c);
            if (y == 4) {
                c.Set(VoxelIndex(3, 3, 3), MakeCell(content.Voxel("Glass")->id, 1));
                c.SetDamage(VoxelIndex(3, 2, 3), 1);
                c.SetTint(VoxelIndex(5, 5, 5), 0x11223344);
            }
            const std::size_t size = RawChunkCodec::Encode(c, content, raw.data(), raw.size());
            fuzz::WriteSeed("chunk" + std::to_string(n++), std::span<const std::uint8_t>(raw.data(), size));
        }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Record();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ContentCatalogue& content = fuzz::Content();
    static const VoxelTypeId stone = content.Voxel("Stone")->id;
    Chunk target({0, 0, 0});
    target.Fill(MakeCell(stone));
    Chunk before({0, 0, 0});
    before.CopyContentFrom(target);
    if (!RawChunkCodec::Decode(data, size, content, target)) {
        fuzz::Require(target.SameContent(before), "a refused chunk changed its target");
        return 0;
    }
    static std::vector<std::uint8_t> again(RAW_CHUNK_MAX_SIZE);
    const std::size_t n = RawChunkCodec::Encode(target, content, again.data(), again.size());
    fuzz::Require(n > 0 && n <= RAW_CHUNK_MAX_SIZE, "a decoded chunk does not encode");
    Chunk back({0, 0, 0});
    fuzz::Require(RawChunkCodec::Decode(again.data(), n, content, back), "a chunk's own encoding is refused");
    fuzz::Require(back.SameContent(target), "a chunk does not survive encoding and decoding");
    return 0;
}
