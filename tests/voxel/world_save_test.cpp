// Saving and loading a world: modified chunks restored in another process, a crash part way
// leaving the previous save whole, refused names, a damaged save loading nothing, and a second
// save refused while one runs.
#include "support/temp_dir.h"
#include "support/voxel_world_fixture.h"
#include "voxel/raw_chunk_codec.h"
#include "voxel/world_save.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace qs::voxel {
namespace {

struct SaveRig : test::VoxelWorldRig {
    explicit SaveRig(const std::string& dataDir)
        : test::VoxelWorldRig([](VoxelWorld& w) { w.SetWorld(test::Resolved(test::FlatWorld(), w.content())); }, dataDir) {
        EXPECT_TRUE(StepUntilInitialized());
    }
    void Place(double x, double y, double z, const char* name) {
        ASSERT_TRUE(world->PlaceVoxel({x, y, z}, name ? world->content().Voxel(name) : nullptr));
    }
    std::string At(double x, double y, double z) {
        const VoxelDefinition* d = world->GetVoxelDefinition({x, y, z});
        return d ? d->name : "";
    }
    bool Save(const std::string& name) {
        bool done = false, ok = false;
        auto id = world->saveFinished.Subscribe([&](bool r) { done = true, ok = r; });
        if (!world->SaveGame(name)) return false;
        rt.Step();  // the chunks are copied during frames
        world->FinishSave();
        EXPECT_TRUE(done);
        world->saveFinished.Unsubscribe(id);
        return ok;
    }
};

TEST(WorldSave, SaveThenLoadRestoresTheModifiedChunksInAnotherProcess) {
    test::TempDir dir;
    {
        SaveRig a(dir.str());
        a.Place(1.5, 20.5, 1.5, "Brick");
        a.Place(-20.5, 20.5, 1.5, "Glass");
        a.Place(1.5, 19.5, 40.5, nullptr);
        ASSERT_TRUE(a.Save("slot1"));
        EXPECT_EQ(a.rt.log.Count(LogLevel::Info, "World saved"), 1);
    }
    const std::string path = dir.str() + "/saves/slot1.qsworld";
    ASSERT_TRUE(std::filesystem::exists(path));
    std::size_t count = 0;
    WorldSave::StoredChunkBytes(path, &count);
    EXPECT_EQ(count, 3u);

    SaveRig b(dir.str());
    EXPECT_EQ(b.At(1.5, 20.5, 1.5), "");
    b.Place(8.5, 20.5, -30.5, "Planks");  // modified here, absent from the save: goes back to terrain
    ASSERT_TRUE(b.world->LoadGame(false, false, "slot1"));
    EXPECT_EQ(b.At(1.5, 20.5, 1.5), "Brick");
    EXPECT_EQ(b.At(-20.5, 20.5, 1.5), "Glass");
    EXPECT_EQ(b.At(1.5, 19.5, 40.5), "");
    EXPECT_EQ(b.At(8.5, 20.5, -30.5), "");
    std::vector<Chunk*> modified;
    b.world->GetChunks(ChunkFilter::Modified, modified);
    EXPECT_EQ(modified.size(), 3u);
    EXPECT_EQ(b.rt.log.Count(LogLevel::Info, "Save 'slot1' loaded: 3 modified chunks"), 1);
}

TEST(WorldSave, ASaveInterruptedByACrashLeavesThePreviousSaveIntact) {
    test::TempDir dir;
    SaveRig a(dir.str());
    a.Place(1.5, 20.5, 1.5, "Brick");
    ASSERT_TRUE(a.Save("slot"));
    const std::string path = a.world->SavePath("slot");

    // A second save of many chunks, killed after its third chunk row, inside the transaction.
    SaveSnapshot next;
    next.path = path;
    Chunk stone({5, 1, 5});
    stone.Fill(MakeCell(a.world->content().Voxel("Stone")->id));
    std::vector<std::uint8_t> raw(RAW_CHUNK_MAX_SIZE);
    std::size_t n = RawChunkCodec::Encode(stone, a.world->content(), raw.data(), raw.size());
    for (int i = 0; i < 10; ++i) next.chunks.push_back({{i, 1, 9}, {raw.begin(), raw.begin() + static_cast<long>(n)}});
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WorldSave::Write(next, nullptr, [](std::size_t i) {
            if (i == 2) _exit(0);
        });
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child died inside the transaction";

    std::vector<SavedChunk> chunks;
    std::map<std::string, std::string> meta;
    std::string error;
    ASSERT_TRUE(WorldSave::Read(path, chunks, meta, &error)) << error;
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].coord, (ChunkCoord{0, 1, 0}));
    EXPECT_EQ(meta["chunkCount"], "1");

    SaveRig b(dir.str());
    ASSERT_TRUE(b.world->LoadGame(false, false, "slot"));
    EXPECT_EQ(b.At(1.5, 20.5, 1.5), "Brick");
}

TEST(WorldSave, NamesThatCouldLeaveTheSaveFolderAreRefused) {
    test::TempDir dir;
    SaveRig a(dir.str());
    for (const char* bad : {"../escape", "a/b", "dot.dot", "name with space", "..", "C:x"}) {
        EXPECT_FALSE(a.world->SaveGame(bad)) << bad;
        EXPECT_EQ(a.world->SavePath(bad), "") << bad;
    }
    EXPECT_FALSE(a.world->LoadGame(false, false, "../escape"));
    EXPECT_FALSE(a.world->LoadGame(false, false, "missing"));
    EXPECT_EQ(a.rt.log.Count(LogLevel::Warning, "Save 'missing' not loaded: no such save"), 1);
    EXPECT_TRUE(a.rt.log.Contains("Save name '../escape' is not allowed"));
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "escape.qsworld"));
}

TEST(WorldSave, ADamagedSaveLoadsNothing) {
    test::TempDir dir;
    SaveRig a(dir.str());
    a.Place(1.5, 20.5, 1.5, "Brick");
    a.Place(40.5, 20.5, 1.5, "Brick");
    ASSERT_TRUE(a.Save("slot"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(a.world->SavePath("slot").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE chunks SET data = X'00112233' WHERE x = 2", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    SaveRig b(dir.str());
    b.Place(-5.5, 20.5, -5.5, "Glass");
    EXPECT_FALSE(b.world->LoadGame(false, false, "slot"));
    EXPECT_EQ(b.At(1.5, 20.5, 1.5), "") << "not even the good chunk";
    EXPECT_EQ(b.At(-5.5, 20.5, -5.5), "Glass") << "the running world is untouched";
}

TEST(WorldSave, ASecondSaveWhileOneRunsIsRefused) {
    test::TempDir dir;
    SaveRig a(dir.str());
    a.Place(1.5, 20.5, 1.5, "Brick");
    ASSERT_TRUE(a.world->SaveGame("one"));
    EXPECT_FALSE(a.world->SaveGame("two"));
    EXPECT_EQ(a.rt.log.Count(LogLevel::Warning, "A save is already running; 'two' not started"), 1);
    a.rt.Step();
    a.world->FinishSave();
    EXPECT_FALSE(a.world->isSaving());
    EXPECT_TRUE(a.world->SaveGame("two"));
    a.world->FinishSave();
    EXPECT_TRUE(std::filesystem::exists(a.world->SavePath("two")));
}

}  // namespace
}  // namespace qs::voxel
