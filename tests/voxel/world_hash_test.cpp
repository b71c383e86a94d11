// The world hash compares what two processes hold: equal content hashes alike whatever order
// the chunks were edited or listed in and whatever palette order their raw data used, and one
// changed cell changes it.
#include "support/voxel_world_fixture.h"
#include "voxel/world_hash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs::test {
namespace {

using voxel::ModifiedChunksHash;

struct Edit {
    glm::dvec3 at;
    const char* type;  // nullptr: empty the cell
};

void Apply(voxel::VoxelWorld& w, const std::vector<Edit>& edits) {
    for (const Edit& e : edits) w.PlaceVoxel(e.at, e.type ? w.content().Voxel(e.type) : nullptr);
}

const std::vector<Edit> EDITS = {{{3.5, 19.5, 3.5}, nullptr},     {{40.5, 21.5, -7.5}, "Stone"},
                                 {{-30.5, 20.5, 60.5}, "Sand"},   {{3.5, 20.5, 3.5}, "Cobblestone"},
                                 {{100.5, 5.5, 100.5}, nullptr}};

// A whole chunk in raw form: the lower half `lower`, the upper half `upper`, palette in `palette` order.
std::vector<std::uint8_t> HalfAndHalf(const std::vector<std::string>& palette, const std::string& lower,
                                      const std::string& upper) {
    std::vector<std::uint8_t> d = {'Q', 'S', 'V', 'C', 1, static_cast<std::uint8_t>(palette.size())};
    auto indexOf = [&](const std::string& n) {
        for (std::size_t i = 0; i < palette.size(); ++i)
            if (palette[i] == n) return static_cast<std::uint8_t>(i);
        return std::uint8_t{0};
    };
    for (const std::string& n : palette) {
        d.push_back(static_cast<std::uint8_t>(n.size()));
        d.insert(d.end(), n.begin(), n.end());
    }
    d.push_back(16);  // 16 runs of 256 cells
    d.push_back(0);
    for (int run = 0; run < 16; ++run) {
        d.push_back(indexOf(run < 8 ? lower : upper));
        d.push_back(0);
        d.push_back(255);
    }
    d.push_back(0);  // no extras
    d.push_back(0);
    return d;
}

TEST(WorldHash, EqualContentHashesAlikeWhateverTheOrderAndOneCellChangesIt) {
    VoxelWorldRig a([](voxel::VoxelWorld& w) { w.SetWorld(Resolved(FlatWorld(), w.content())); });
    VoxelWorldRig b([](voxel::VoxelWorld& w) { w.SetWorld(Resolved(FlatWorld(), w.content())); });
    ASSERT_TRUE(a.StepUntilInitialized());
    ASSERT_TRUE(b.StepUntilInitialized());
    EXPECT_EQ(ModifiedChunksHash(*a.world).chunks, 0u);

    Apply(*a.world, EDITS);
    Apply(*b.world, std::vector<Edit>(EDITS.rbegin(), EDITS.rend()));
    const voxel::WorldHash ha = ModifiedChunksHash(*a.world), hb = ModifiedChunksHash(*b.world);
    EXPECT_EQ(ha.chunks, 4u);  // two edits share a chunk
    EXPECT_EQ(ha.hash, hb.hash);
    EXPECT_EQ(ha.Line(), hb.Line());

    for (const char* type : {"Sand", "Stone"}) {  // a different type, and the same type turned
        VoxelWorldRig c([](voxel::VoxelWorld& w) { w.SetWorld(Resolved(FlatWorld(), w.content())); });
        ASSERT_TRUE(c.StepUntilInitialized());
        Apply(*c.world, EDITS);
        voxel::PlaceOptions turned;
        turned.textureRotation = 1;
        c.world->PlaceVoxel(EDITS[1].at, c.world->content().Voxel(type), turned);
        EXPECT_EQ(ModifiedChunksHash(*c.world).chunks, 4u);
        EXPECT_NE(ModifiedChunksHash(*c.world).hash, ha.hash) << type;
    }
}

TEST(WorldHash, TheRawDataPaletteOrderDoesNotCount) {
    VoxelWorldRig a, b;
    const voxel::ChunkCoord at{0, 2, 0};
    const auto ordered = HalfAndHalf({"Stone", "Sand"}, "Stone", "Sand");
    ASSERT_TRUE(a.world->SetChunkRawData(at, ordered.data(), ordered.size()));
    const auto reordered = HalfAndHalf({"Sand", "Stone"}, "Stone", "Sand");
    ASSERT_TRUE(b.world->SetChunkRawData(at, reordered.data(), reordered.size()));
    EXPECT_EQ(ModifiedChunksHash(*a.world).hash, ModifiedChunksHash(*b.world).hash);

    const auto swapped = HalfAndHalf({"Sand", "Stone"}, "Sand", "Stone");
    ASSERT_TRUE(b.world->SetChunkRawData(at, swapped.data(), swapped.size()));
    EXPECT_NE(ModifiedChunksHash(*a.world).hash, ModifiedChunksHash(*b.world).hash);
}

}  // namespace
}  // namespace qs::test
