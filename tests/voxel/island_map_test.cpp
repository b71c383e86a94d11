// The top-down island map: the same picture and hash on any number of threads, sea around a steep
// island, and another seed giving another hash.
#include "engine/log.h"
#include "voxel/content_catalogue.h"
#include "voxel/island_map.h"
#include "voxel/terrain_generator.h"

#include <gtest/gtest.h>

namespace qs::voxel {
namespace {

TEST(IslandMap, SameHashOnAnyThreadCountAndAnIslandInTheSea) {
    Log log("map", false);
    auto content = ContentCatalogue::LoadFolder(QS_SOURCE_DIR "/assets/voxel", log);
    WorldDefinition world = *content->World("Island");
    world.SetIslandParameters(0, 0.5);  // a steep little island, so a small map reaches open sea
    TerrainGenerator gen(world, *content);
    IslandMap one = RenderIslandMap(gen, *content, {.size = 192, .threads = 3, .hash = true});
    IslandMap four = RenderIslandMap(gen, *content, {.size = 192, .threads = 8, .hash = true});
    EXPECT_EQ(one.hash, four.hash);
    EXPECT_EQ(one.rgb, four.rgb);
    EXPECT_EQ(one.size, 192);
    EXPECT_EQ(one.chunks, 12u * 12u * 8u);

    auto isSea = [&](int x, int z) {
        std::uint32_t c = one.Pixel(x, z);
        return (c & 0xFF) > ((c >> 16) & 0xFF) + 60;  // clearly more blue than red
    };
    for (auto [x, z] : {std::pair{-92, -92}, {92, -92}, {-92, 92}, {92, 92}}) EXPECT_TRUE(isSea(x, z)) << x << "," << z;
    EXPECT_FALSE(isSea(0, 0));
    EXPECT_EQ(one.Pixel(5000, 0), 0u);

    WorldDefinition other = world;
    other.seed += 1;
    TerrainGenerator gen2(other, *content);
    const IslandMapSettings small{.size = 64, .threads = 2, .hash = true};
    EXPECT_NE(RenderIslandMap(gen2, *content, small).hash, RenderIslandMap(gen, *content, small).hash);
}

}  // namespace
}  // namespace qs::voxel
