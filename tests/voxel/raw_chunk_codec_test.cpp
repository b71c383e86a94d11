// The raw chunk codec, whole chunks and differences: golden byte fixtures (QS_PRINT_GOLDEN=1
// prints the bytes again), generated terrain and the worst case within the maximum size, edited
// terrain carried by its difference, and every truncation and inconsistency rejected with the
// target left untouched.
#include "engine/log.h"
#include "voxel/content_catalogue.h"
#include "voxel/raw_chunk_codec.h"
#include "voxel/terrain_generator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qs::voxel {
namespace {

struct Codec : ::testing::Test {
    Log log{"codec", false};
    std::unique_ptr<ContentCatalogue> content = ContentCatalogue::LoadFolder(QS_SOURCE_DIR "/assets/voxel", log);
    // The parentheses matter: they give a buffer of that many zero bytes, while braces would make
    // a vector with one element.
    std::vector<std::uint8_t> buf = std::vector<std::uint8_t>(RAW_CHUNK_MAX_SIZE);

    VoxelTypeId Id(const char* name) { return content->Voxel(name)->id; }
    // The chunk of the golden fixture: a little of everything the format carries.
    Chunk Fixture() {
        Chunk c({1, 2, -3});
        c.Set(0, MakeCell(Id("Stone")));
        for (int i = 1; i <= 3; ++i) c.Set(i, MakeCell(Id("Sand"), 1));
        c.Set(4095, MakeCell(Id("Water"), 0, 0.5f));
        c.SetDamage(0, 7);
        c.SetTint(1, 0x112233FFu);
        return c;
    }
    std::vector<std::uint8_t> Encode(const Chunk& c) {
        std::size_t n = RawChunkCodec::Encode(c, *content, buf.data(), buf.size());
        return {buf.begin(), buf.begin() + static_cast<long>(n)};
    }
    // The difference of the golden fixture: each kind of cell and extra the format carries.
    ChunkDifference DifferenceFixture() {
        ChunkDifference d;
        d.cells = {{0, MakeCell(Id("Sand"), 1)}, {1, MakeCell(EMPTY_VOXEL)}, {300, MakeCell(Id("Water"), 0, 0.5f)},
                   {4095, MakeCell(Id("Stone"))}};
        d.extras = {{0, 3, WHITE_TINT}, {4095, 0, 0x112233FFu}};
        return d;
    }
    std::vector<std::uint8_t> EncodeDifference(const ChunkDifference& d) {
        std::size_t n = RawChunkCodec::EncodeDifference(d, *content, buf.data(), buf.size());
        return {buf.begin(), buf.begin() + static_cast<long>(n)};
    }
    static void PrintGolden(const std::vector<std::uint8_t>& bytes) {
        if (!std::getenv("QS_PRINT_GOLDEN")) return;
        for (auto b : bytes) std::printf("0x%02X, ", b);
        std::printf("\n");
    }
};

bool SameDifference(const ChunkDifference& a, const ChunkDifference& b) {
    if (a.cells != b.cells || a.extras.size() != b.extras.size()) return false;
    for (std::size_t i = 0; i < a.extras.size(); ++i)
        if (a.extras[i].index != b.extras[i].index || a.extras[i].damage != b.extras[i].damage ||
            a.extras[i].tint != b.extras[i].tint)
            return false;
    return true;
}

TEST_F(Codec, GoldenBytes) {
    std::vector<std::uint8_t> bytes = Encode(Fixture());
    PrintGolden(bytes);
    const std::vector<std::uint8_t> golden = {
#include "raw_chunk_golden.inc"
    };
    EXPECT_EQ(bytes, golden);
    Chunk back({1, 2, -3});
    ASSERT_TRUE(RawChunkCodec::Decode(golden.data(), golden.size(), *content, back));
    EXPECT_TRUE(back.SameContent(Fixture()));
}

TEST_F(Codec, GeneratedTerrainRoundTripsAndFitsTheMaximum) {
    TerrainGenerator gen(*content->World("Island"), *content);
    int mixed = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = -2; x <= 2; ++x) {
            Chunk c({x, y, 1});
            gen.Generate(c);
            // Counted over 20 chunks, because uniform ones alone would hardly exercise the runs.
            if (!c.IsUniform()) ++mixed;
            // Damage goes only on an occupied cell; an empty one gets 0.
            c.SetDamage(VoxelIndex(3, 3, 3), c.TypeAt(VoxelIndex(3, 3, 3)) ? 1 : 0);
            std::vector<std::uint8_t> bytes = Encode(c);
            ASSERT_FALSE(bytes.empty());
            ASSERT_LE(bytes.size(), RAW_CHUNK_MAX_SIZE);
            Chunk back(c.coord());
            std::string error;
            ASSERT_TRUE(RawChunkCodec::Decode(bytes.data(), bytes.size(), *content, back, &error)) << error;
            EXPECT_TRUE(back.SameContent(c));
        }
    EXPECT_GT(mixed, 3) << "the sample should cross the surface";
}

TEST_F(Codec, WorstCaseChunkFitsTheKnownMaximum) {
    Chunk c;
    // The type cycles with the index and the second cell value cycles through 0 to 3, so
    // neighbouring cells differ.
    const auto& voxels = content->voxels();
    // Alternating types in every cell gives one run per cell.
    for (int i = 0; i < CHUNK_VOLUME; ++i) c.Set(i, MakeCell(voxels[i % voxels.size()].id, i & 3));
    // Adds tints until the chunk holds as many extras as are allowed, making the part after the
    // runs as long as possible too.
    for (int i = 0; i < CHUNK_VOLUME && c.extras().size() < MAX_VOXEL_EXTRAS; ++i) c.SetTint(i, 0x01020304u);
    std::vector<std::uint8_t> bytes = Encode(c);
    ASSERT_FALSE(bytes.empty());
    EXPECT_LE(bytes.size(), RAW_CHUNK_MAX_SIZE);
    Chunk back;
    EXPECT_TRUE(RawChunkCodec::Decode(bytes.data(), bytes.size(), *content, back));
    EXPECT_TRUE(back.SameContent(c));
}

TEST_F(Codec, RejectsEveryTruncationAndLeavesTheChunkUntouched) {
    std::vector<std::uint8_t> bytes = Encode(Fixture());
    Chunk target({0, 0, 0});
    target.Fill(MakeCell(Id("Dirt")));
    // Covers every proper prefix, including length 0; the full length is left out because it is
    // valid.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        ASSERT_FALSE(RawChunkCodec::Decode(bytes.data(), n, *content, target)) << "length " << n;
        // Cell 17 is empty in the fixture, so a decode that had started writing would change it
        // from Dirt; the uniform check covers the other cells.
        ASSERT_EQ(target.Get(17), MakeCell(Id("Dirt")));
        ASSERT_TRUE(target.IsUniform());
    }
}

TEST_F(Codec, RejectsInconsistentData) {
    const std::vector<std::uint8_t> good = Encode(Fixture());
    // Offsets into the fixture: magic 0-3, version 4, palette count 5, then "Stone" (6: len, 7-11),
    // "Sand" (12: len, 13-16), "" (17), "Water" (18: len, 19-23), run count 24-25, runs from 26.
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        const char* error;
    };
    const Case cases[] = {
        {"bad magic", [](auto& b) { b[0] = 'X'; }, "not raw chunk data"},
        {"future version", [](auto& b) { b[4] = 3; }, "unknown version"},
        {"a difference", [](auto& b) { b[4] = 2; }, "a chunk difference, not a whole chunk"},
        {"no palette", [](auto& b) { b[5] = 0; }, "bad palette size"},
        {"unknown type name", [](auto& b) { b[7] = 'Z'; }, "unknown voxel type in palette"},
        {"repeated palette entry", [](auto& b) { b[13] = 'S', b[14] = 't', b[15] = 'o', b[16] = 'n'; b.insert(b.begin() + 17, 'e'); b[12] = 5; },
         "repeated palette entry"},
        {"palette index out of range", [](auto& b) { b[26] = 9; }, "bad run value"},
        {"runs short of the chunk", [](auto& b) { b[31] = 0; }, "runs do not fill the chunk"},
        {"trailing bytes", [](auto& b) { b.push_back(0); }, "trailing bytes"},
        {"oversized", [](auto& b) { b.resize(RAW_CHUNK_MAX_SIZE + 1); }, "larger than the format allows"},
        {"damage beyond resistance", [](auto& b) { b[b.size() - 14] = 0xFF; }, "damage beyond resistance"},
        {"extras out of order", [](auto& b) { b[b.size() - 8] = 0; }, "extras out of order"},
    };
    for (const Case& k : cases) {
        std::vector<std::uint8_t> b = good;
        k.spoil(b);
        Chunk target;
        std::string error;
        EXPECT_FALSE(RawChunkCodec::Decode(b.data(), b.size(), *content, target, &error)) << k.what;
        EXPECT_EQ(error, k.error) << k.what;
        EXPECT_TRUE(target.IsEmpty()) << k.what;
    }
}

TEST_F(Codec, GoldenDifferenceBytes) {
    std::vector<std::uint8_t> bytes = EncodeDifference(DifferenceFixture());
    PrintGolden(bytes);
    const std::vector<std::uint8_t> golden = {
#include "raw_difference_golden.inc"
    };
    EXPECT_EQ(bytes, golden);
    ChunkDifference back;
    ASSERT_TRUE(RawChunkCodec::DecodeDifference(golden.data(), golden.size(), *content, back));
    EXPECT_TRUE(SameDifference(back, DifferenceFixture()));
    EXPECT_EQ(RawChunkCodec::VersionOf(golden.data(), golden.size()), RAW_DIFFERENCE_VERSION);
    EXPECT_EQ(golden.size(), RawChunkCodec::DifferenceSize(DifferenceFixture(), *content));
}

TEST_F(Codec, EditedTerrainTravelsAsItsDifferenceAndComesBackWhole) {
    TerrainGenerator gen(*content->World("Island"), *content);
    for (int y = 0; y < 4; ++y) {
        Chunk generated({2, y, -1});
        gen.Generate(generated);
        Chunk edited(generated.coord());
        edited.CopyContentFrom(generated);
        EXPECT_TRUE(ChunkDifference::Between(generated, edited).cells.empty()) << "untouched terrain differs in nothing";
        // A block placed, one broken, one turned, a damaged voxel and a tinted one.
        edited.Set(VoxelIndex(3, 9, 4), MakeCell(Id("Brick")));
        edited.Set(VoxelIndex(0, 0, 0), MakeCell(EMPTY_VOXEL));
        edited.Set(VoxelIndex(15, 15, 15), MakeCell(Id("Planks"), 2));
        edited.Set(VoxelIndex(8, 8, 8), MakeCell(Id("Stone")));
        edited.SetDamage(VoxelIndex(8, 8, 8), 5);
        edited.SetTint(VoxelIndex(3, 9, 4), 0x445566FFu);
        const ChunkDifference d = ChunkDifference::Between(generated, edited);
        EXPECT_LE(d.cells.size(), 4u);
        const std::vector<std::uint8_t> bytes = EncodeDifference(d);
        EXPECT_LT(bytes.size(), 60u);
        ChunkDifference back;
        std::string error;
        ASSERT_TRUE(RawChunkCodec::DecodeDifference(bytes.data(), bytes.size(), *content, back, &error)) << error;
        Chunk received(generated.coord());
        ASSERT_TRUE(back.ApplyTo(generated, *content, received, &error)) << error;
        EXPECT_TRUE(received.SameContent(edited)) << "layer " << y;
    }
}

TEST_F(Codec, RejectsEveryTruncatedDifferenceAndLeavesTheTargetUntouched) {
    const std::vector<std::uint8_t> bytes = EncodeDifference(DifferenceFixture());
    ChunkDifference target;
    target.cells = {{7, MakeCell(Id("Dirt"))}};
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        ASSERT_FALSE(RawChunkCodec::DecodeDifference(bytes.data(), n, *content, target)) << "length " << n;
        ASSERT_EQ(target.cells, (std::vector<CellChange>{{7, MakeCell(Id("Dirt"))}}));
    }
}

TEST_F(Codec, RejectsInconsistentDifferences) {
    const std::vector<std::uint8_t> good = EncodeDifference(DifferenceFixture());
    // Offsets into the fixture: magic 0-3, version 4, palette count 5, then "Sand" (6: len, 7-10),
    // "" (11), "Water" (12: len, 13-17), "Stone" (18: len, 19-23), cell count 24-25, four cells of
    // three bytes from 26, extra count 38-39, two extras of eight bytes from 40.
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        const char* error;
    };
    const Case cases[] = {
        {"bad magic", [](auto& b) { b[1] = 'X'; }, "not raw chunk data"},
        {"a whole chunk", [](auto& b) { b[4] = 1; }, "a whole chunk, not a chunk difference"},
        {"future version", [](auto& b) { b[4] = 9; }, "unknown version"},
        {"palette too large", [](auto& b) { b[5] = 65; }, "bad palette size"},
        {"unknown type name", [](auto& b) { b[7] = 'Z'; }, "unknown voxel type in palette"},
        {"more cells than a chunk has", [](auto& b) { b[24] = 0x01, b[25] = 0x10; }, "bad cell count"},
        {"cells out of order", [](auto& b) { b[29] = 0; }, "cells out of order"},
        {"palette index out of range", [](auto& b) { b[28] = 0x09; }, "bad cell value"},
        {"empty voxel turned", [](auto& b) { b[31] |= 0x04; }, "empty voxel with rotation or amount"},
        {"extras out of order", [](auto& b) { b[48] = 0, b[49] = 0; }, "extras out of order"},
        {"extra without content", [](auto& b) { b[42] = 0; }, "extra without content"},
        {"trailing bytes", [](auto& b) { b.push_back(0); }, "trailing bytes"},
        {"oversized", [](auto& b) { b.resize(RAW_CHUNK_MAX_SIZE + 1); }, "larger than the format allows"},
    };
    for (const Case& k : cases) {
        std::vector<std::uint8_t> b = good;
        k.spoil(b);
        ChunkDifference target;
        std::string error;
        EXPECT_FALSE(RawChunkCodec::DecodeDifference(b.data(), b.size(), *content, target, &error)) << k.what;
        EXPECT_EQ(error, k.error) << k.what;
        EXPECT_TRUE(target.cells.empty() && target.extras.empty()) << k.what;
    }

    // What only the generated cells can tell is refused when the difference is applied.
    Chunk generated({0, 0, 0});
    generated.Fill(MakeCell(Id("Sand")));
    struct Applied {
        const char* what;
        VoxelExtra extra;
        const char* error;
    };
    for (const Applied& k : {Applied{"damage on a cell left empty", {1, 3, WHITE_TINT}, "extra on an empty voxel"},
                             Applied{"damage beyond resistance", {2, 10, WHITE_TINT}, "damage beyond resistance"}}) {
        ChunkDifference d = DifferenceFixture();
        d.extras.insert(d.extras.begin() + 1, k.extra);
        Chunk target({0, 0, 0});
        std::string error;
        EXPECT_FALSE(d.ApplyTo(generated, *content, target, &error)) << k.what;
        EXPECT_EQ(error, k.error) << k.what;
        EXPECT_TRUE(target.IsEmpty()) << k.what;
    }
}

}  // namespace
}  // namespace qs::voxel
