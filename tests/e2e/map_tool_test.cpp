// quarrystead-map as an operator uses it: the default picture holds the whole island with sea
// on every edge, a save is drawn with its own world and its edited chunks, and --version.
#include "engine/log.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "voxel/content_catalogue.h"
#include "voxel/raw_chunk_codec.h"
#include "voxel/world_save.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qs {
namespace {

struct Picture {
    int size = 0;
    std::vector<std::uint8_t> rgb;
    // Pixel at (column, row) from the top-left corner, which is the world's -x, -z corner.
    std::uint32_t At(int x, int z) const {
        const std::size_t i = (static_cast<std::size_t>(z) * size + x) * 3;
        return (std::uint32_t(rgb[i]) << 16) | (std::uint32_t(rgb[i + 1]) << 8) | rgb[i + 2];
    }
    bool IsSea(int x, int z) const {
        const std::uint32_t c = At(x, z);
        return (c & 0xFF) > ((c >> 16) & 0xFF) + 60;  // clearly more blue than red
    }
};

// Runs the map tool and reads the picture it wrote.
Picture Map(const std::vector<std::string>& args, const test::TempDir& dir) {
    const std::string out = (dir.path() / "map.png").string();
    std::vector<std::string> all{QS_MAP_TOOL, "--out", out};
    all.insert(all.end(), args.begin(), args.end());
    int code = -1;
    const std::string output = test::RunAndRead(all, &code);
    EXPECT_EQ(code, 0) << output;
    Picture p;
    int w = 0, h = 0, n = 0;
    if (unsigned char* data = stbi_load(out.c_str(), &w, &h, &n, 3)) {
        EXPECT_EQ(w, h);
        p.size = w;
        p.rgb.assign(data, data + static_cast<std::size_t>(w) * h * 3);
        stbi_image_free(data);
    } else {
        ADD_FAILURE() << "no picture at " << out << "\n" << output;
    }
    return p;
}

TEST(MapTool, TheDefaultPictureHoldsTheWholeIslandWithSeaOnEveryEdge) {
    test::TempDir dir;
    for (const char* world : {"Island", "Archipelago"}) {
        SCOPED_TRACE(world);
        const Picture p = Map({"--world", world}, dir);
        if (std::string(world) == "Island") {
            EXPECT_GT(p.size, 512) << "the island runs further than the old default";
        }
        ASSERT_LE(p.size, 2048);
        int land = 0;
        for (int i = 0; i < p.size; ++i) {
            for (auto [x, z] : {std::pair{i, 0}, {i, p.size - 1}, {0, i}, {p.size - 1, i}})
                if (!p.IsSea(x, z)) ++land;
        }
        EXPECT_EQ(land, 0) << "land on the picture's edge";
        EXPECT_FALSE(p.IsSea(p.size / 2, p.size / 2)) << "no island in the middle";
    }
}

// A save as a server writes it: its world, seed and island shape in the metadata, and the
// chunks that were edited.
void WriteSave(const std::string& path, const std::vector<voxel::SavedChunk>& chunks) {
    voxel::SaveSnapshot s;
    s.path = path;
    s.chunks = chunks;
    s.meta = {{"world", "Island"}, {"seed", "777"}, {"timeOfDay", "12"}, {"islandRadius", "0"}, {"islandSlope", "0.5"}};
    std::string error;
    ASSERT_TRUE(voxel::WorldSave::Write(s, &error)) << error;
}

TEST(MapTool, ASaveIsDrawnWithItsWorldAndItsEditedChunk) {
    test::TempDir dir;
    Log log("map-test", false);
    auto content = voxel::ContentCatalogue::LoadFolder(QS_SOURCE_DIR "/assets/voxel", log);
    // The top chunk over the island's centre filled with water: a lake over the land.
    voxel::Chunk lake(voxel::ChunkCoord{0, content->World("Island")->maxChunkY, 0});
    lake.Fill(voxel::MakeCell(content->Voxel("Water")->id));
    std::vector<std::uint8_t> raw(voxel::RAW_CHUNK_MAX_SIZE);
    raw.resize(voxel::RawChunkCodec::Encode(lake, *content, raw.data(), raw.size()));
    ASSERT_GT(raw.size(), 0u);
    const std::string edited = (dir.path() / "edited.sqlite").string(), plain = (dir.path() / "plain.sqlite").string();
    WriteSave(edited, {{lake.coord(), raw}});
    WriteSave(plain, {});

    const Picture a = Map({"--save", edited}, dir);
    const Picture b = Map({"--save", plain}, dir);
    ASSERT_EQ(a.size, b.size);
    ASSERT_LT(a.size, 512) << "the save's steep island shape sets the default size";
    // The picture is centred on whole chunks: world column (0, 0) starts the middle chunk, or
    // the one right of the middle when the count is even.
    const int o = a.size / 16 / 2 * 16;
    int differing = 0, outside = 0;
    for (int z = 0; z < a.size; ++z)
        for (int x = 0; x < a.size; ++x) {
            if (a.At(x, z) == b.At(x, z)) continue;
            ++differing;
            const bool inChunk = x >= o && x < o + 16 && z >= o && z < o + 16;
            if (!inChunk) ++outside;
        }
    EXPECT_TRUE(a.IsSea(o + 8, o + 8)) << "the edited chunk is not drawn";
    EXPECT_FALSE(b.IsSea(o + 8, o + 8));
    EXPECT_GT(differing, 200);
    // The pixels just outside the chunk see its height in their shading; nothing further out changes.
    EXPECT_LE(outside, 2 * 16);
}

TEST(MapTool, PrintsItsVersionAndRefusesAMissingSave) {
    int code = -1;
    EXPECT_EQ(test::RunAndRead({QS_MAP_TOOL, "--version"}, &code), std::string("Quarrystead ") + QS_VERSION + "\n");
    EXPECT_EQ(code, 0);
    test::RunAndRead({QS_MAP_TOOL, "--save", "/nonexistent/save.sqlite"}, &code);
    EXPECT_EQ(code, 1);
}

}  // namespace
}  // namespace qs
