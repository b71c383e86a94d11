// Saving and loading a world: modified chunks restored in another process, a save that holds the
// world as it stood when it was asked for, a crash part way leaving the previous save whole,
// refused names, a damaged save loading nothing, files of other formats refused and left as they
// were, and a second save refused while one runs.
#include "support/temp_dir.h"
#include "support/voxel_world_fixture.h"
#include "voxel/raw_chunk_codec.h"
#include "voxel/world_hash.h"
#include "voxel/world_save.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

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
        bool done = false;
        auto id = world->saveFinished.Subscribe([&](const SaveReport& r) { done = true, last = r; });
        if (!world->SaveGame(name)) return false;
        world->FinishSave();
        EXPECT_TRUE(done);
        world->saveFinished.Unsubscribe(id);
        return last.ok;
    }
    SaveReport last;
};

TEST(WorldSave, SaveThenLoadRestoresTheModifiedChunksInAnotherProcess) {
    test::TempDir dir;
    {
        SaveRig a(dir.str());
        a.Place(1.5, 20.5, 1.5, "Brick");
        a.Place(-20.5, 20.5, 1.5, "Glass");
        a.Place(1.5, 19.5, 40.5, nullptr);
        ASSERT_TRUE(a.Save("slot1"));
        EXPECT_TRUE(a.rt.log.Contains("World saved as 'slot1' (save 1): 3 modified chunks, hash ")) << a.last.error;
    }
    const std::string path = dir.str() + "/saves/slot1.qsworld";
    ASSERT_TRUE(std::filesystem::exists(path));
    std::size_t count = 0;
    WorldSave::StoredChunkBytes(path, &count);
    EXPECT_EQ(count, 3u);

    SaveRig b(dir.str());
    EXPECT_EQ(b.At(1.5, 20.5, 1.5), "");
    b.Place(8.5, 20.5, -30.5, "Planks");  // modified here, absent from the save: goes back to terrain
    ASSERT_TRUE(b.world->LoadGame("slot1"));
    EXPECT_EQ(b.At(1.5, 20.5, 1.5), "Brick");
    EXPECT_EQ(b.At(-20.5, 20.5, 1.5), "Glass");
    EXPECT_EQ(b.At(1.5, 19.5, 40.5), "");
    EXPECT_EQ(b.At(8.5, 20.5, -30.5), "");
    std::vector<Chunk*> modified;
    b.world->GetChunks(ChunkFilter::Modified, modified);
    EXPECT_EQ(modified.size(), 3u);
    EXPECT_EQ(b.rt.log.Count(LogLevel::Info, "Save 'slot1' loaded: 3 modified chunks"), 1);
}

TEST(WorldSave, ASaveHoldsTheWorldAsItStoodWhenItWasAskedFor) {
    test::TempDir dir;
    SaveRig a(dir.str());
    a.Place(1.5, 20.5, 1.5, "Brick");
    ASSERT_TRUE(a.world->SaveGame("slot"));
    const WorldHash asked = ModifiedChunksHash(*a.world);
    // Changed while the writer works: in the running world, not in this save.
    a.Place(2.5, 20.5, 1.5, "Glass");
    a.Place(40.5, 20.5, 1.5, "Glass");
    a.rt.Step();
    a.world->FinishSave();
    std::vector<SavedChunk> chunks;
    SaveMeta meta;
    std::string error;
    ASSERT_TRUE(WorldSave::Read(a.world->SavePath("slot"), chunks, meta, &error)) << error;
    ASSERT_EQ(chunks.size(), 1u);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(asked.hash));
    EXPECT_EQ(meta["contentHash"], hex);
    EXPECT_EQ(meta["saveNumber"], "1");
    Chunk back(chunks[0].coord);
    ASSERT_TRUE(RawChunkCodec::Decode(chunks[0].raw.data(), chunks[0].raw.size(), a.world->content(), back, &error));
    EXPECT_EQ(back.TypeAt(VoxelIndex(1, 4, 1)), a.world->content().Voxel("Brick")->id);
    EXPECT_EQ(back.TypeAt(VoxelIndex(2, 4, 1)), EMPTY_VOXEL) << "the glass came later";

    // The next save numbers on, and a world that loads it continues the count.
    ASSERT_TRUE(a.Save("slot"));
    EXPECT_EQ(a.last.number, 2u);
    EXPECT_EQ(a.last.chunks, 2u);
    SaveRig b(dir.str());
    ASSERT_TRUE(b.world->LoadGame("slot"));
    EXPECT_EQ(b.world->lastSaveNumber(), 2u);
    EXPECT_EQ(ModifiedChunksHash(*b.world).hash, a.last.contentHash);
}

// Every way an edit reaches a chunk's cells, during a save that has copied only part of its
// chunks: each save must still hold the world as it stood when it was asked for.
TEST(WorldSave, EveryKindOfEditDuringASaveLeavesTheSaveAsTheWorldStoodWhenAskedFor) {
    struct Edit {
        const char* what;
        std::function<void(SaveRig&, ChunkCoord, const std::vector<std::uint8_t>& later)> apply;
    };
    auto brickOf = [](ChunkCoord c) { return glm::dvec3(c.x * 16 + 1.5, 20.5, c.z * 16 + 1.5); };
    auto hitOn = [&](SaveRig& r, ChunkCoord c) {
        Chunk* chunk = nullptr;
        int index = -1;
        r.world->GetVoxel(brickOf(c), &chunk, &index);
        EXPECT_NE(chunk, nullptr);
        return VoxelHitInfo::OnVoxel(*chunk, index, brickOf(c), brickOf(c), {0, 1, 0});
    };
    const std::vector<Edit> edits = {
        {"a block placed", [&](SaveRig& r, ChunkCoord c, auto&) { r.Place(brickOf(c).x + 1, 20.5, brickOf(c).z, "Glass"); }},
        {"a block damaged", [&](SaveRig& r, ChunkCoord c, auto&) { EXPECT_FALSE(r.world->DamageVoxel(hitOn(r, c), 1)); }},
        {"a block broken", [&](SaveRig& r, ChunkCoord c, auto&) { EXPECT_TRUE(r.world->DamageVoxel(hitOn(r, c), 100000)); }},
        {"a blast", [&](SaveRig& r, ChunkCoord c, auto&) { EXPECT_GT(r.world->DamageBlocksInRadius(brickOf(c), 100000, 1.5f), 0); }},
        {"a whole chunk from a peer",
         [&](SaveRig& r, ChunkCoord c, const std::vector<std::uint8_t>& later) {
             EXPECT_NE(r.world->SetChunkRawData(c, later.data(), later.size()), nullptr);
         }},
    };
    for (bool asDifference : {false, true})
        for (const Edit& e : edits) {
            if (asDifference && std::string(e.what) != "a whole chunk from a peer") continue;
            SCOPED_TRACE(std::string(e.what) + (asDifference ? " (as a difference)" : ""));
            test::TempDir dir;
            SaveRig a(dir.str());
            // One brick in each of the 25 columns' surface chunks; what a peer sends later is the
            // chunk with a glass block beside the brick.
            std::vector<ChunkCoord> coords;
            std::vector<std::vector<std::uint8_t>> later;
            for (int x = -2; x <= 2; ++x)
                for (int z = -2; z <= 2; ++z) {
                    const ChunkCoord c{x, 1, z};
                    coords.push_back(c);
                    const glm::dvec3 b = brickOf(c);
                    a.Place(b.x + 1, b.y, b.z, "Glass");
                    a.Place(b.x, b.y, b.z, "Brick");
                    std::vector<std::uint8_t> bytes;
                    const Chunk* chunk = a.world->GetChunk(c);
                    ASSERT_NE(chunk, nullptr);
                    const std::size_t n = asDifference ? a.world->GetChunkChanges(*chunk, bytes) : a.world->GetChunkRawData(*chunk, bytes);
                    ASSERT_GT(n, 0u);
                    bytes.resize(n);
                    later.push_back(std::move(bytes));
                    a.Place(b.x + 1, b.y, b.z, nullptr);
                }
            // Copies a few chunks a call, so most are still waiting when the edits come.
            a.world->settings.saveBudget = 1e-12;
            ASSERT_TRUE(a.world->SaveGame("slot"));
            ASSERT_TRUE(a.world->isSaving());
            const WorldHash asked = ModifiedChunksHash(*a.world);
            for (std::size_t i = 0; i < coords.size(); ++i) e.apply(a, coords[i], later[i]);
            ASSERT_NE(ModifiedChunksHash(*a.world).hash, asked.hash) << "the edits changed the running world";
            a.world->FinishSave();

            SaveRig b(dir.str());
            ASSERT_TRUE(b.world->LoadGame("slot"));
            EXPECT_EQ(ModifiedChunksHash(*b.world).hash, asked.hash);
            std::vector<Chunk*> modified;
            b.world->GetChunks(ChunkFilter::Modified, modified);
            EXPECT_EQ(modified.size(), coords.size());
        }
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
    SaveMeta meta;
    std::string error;
    ASSERT_TRUE(WorldSave::Read(path, chunks, meta, &error)) << error;
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].coord, (ChunkCoord{0, 1, 0}));
    EXPECT_EQ(meta["chunkCount"], "1");

    SaveRig b(dir.str());
    ASSERT_TRUE(b.world->LoadGame("slot"));
    EXPECT_EQ(b.At(1.5, 20.5, 1.5), "Brick");
}

TEST(WorldSave, NamesThatCouldLeaveTheSaveFolderAreRefused) {
    test::TempDir dir;
    SaveRig a(dir.str());
    for (const char* bad : {"../escape", "a/b", "dot.dot", "name with space", "..", "C:x"}) {
        EXPECT_FALSE(a.world->SaveGame(bad)) << bad;
        EXPECT_EQ(a.world->SavePath(bad), "") << bad;
    }
    EXPECT_FALSE(a.world->LoadGame("../escape"));
    EXPECT_FALSE(a.world->LoadGame("missing"));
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
    EXPECT_FALSE(b.world->LoadGame("slot"));
    EXPECT_EQ(b.At(1.5, 20.5, 1.5), "") << "not even the good chunk";
    EXPECT_EQ(b.At(-5.5, 20.5, -5.5), "Glass") << "the running world is untouched";
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Files a newer program, another program or a broken disk left: each refused with its reason,
// neither loaded nor written over.
TEST(WorldSave, FilesOfOtherFormatsAreRefusedAndLeftAsTheyWere) {
    struct Case {
        const char* what;
        const char* sql;       // run on a good save; null: the file is replaced by `bytes`
        const char* bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"newer", "UPDATE meta SET value = '2' WHERE key = 'formatVersion'", nullptr,
         "written by a newer Quarrystead (save format 2; this one reads 1)"},
        {"unknown", "UPDATE meta SET value = 'x1' WHERE key = 'formatVersion'", nullptr,
         "of an unknown save format 'x1' (this one reads 1)"},
        {"no version", "DELETE FROM meta WHERE key = 'formatVersion'", nullptr,
         "not a Quarrystead save (it names no format version)"},
        {"no meta", "DROP TABLE meta", nullptr, "not a Quarrystead save (it has no meta table)"},
        {"not sqlite", nullptr, "a text file where a save should be\n", "not a Quarrystead save (not an SQLite database)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        SaveRig a(dir.str());
        a.Place(1.5, 20.5, 1.5, "Brick");
        ASSERT_TRUE(a.Save("slot"));
        const std::string path = a.world->SavePath("slot");
        if (c.sql) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        } else {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        }
        const std::string before = FileBytes(path);

        SaveMeta meta;
        std::string error;
        EXPECT_EQ(WorldSave::Inspect(path, meta, &error), SaveState::Refused);
        EXPECT_EQ(error, c.reason);
        SaveRig b(dir.str());
        b.Place(-5.5, 20.5, -5.5, "Glass");
        EXPECT_FALSE(b.world->LoadGame("slot"));
        EXPECT_EQ(b.rt.log.Count(LogLevel::Warning, std::string("Save 'slot' not loaded: ") + c.reason), 1);
        EXPECT_EQ(b.At(-5.5, 20.5, -5.5), "Glass") << "the running world is untouched";
        EXPECT_FALSE(b.Save("slot"));
        EXPECT_EQ(b.last.error, std::string("the file is ") + c.reason + "; it is left as it is");
        EXPECT_EQ(FileBytes(path), before);
    }
}

TEST(WorldSave, ASecondSaveWhileOneRunsIsRefused) {
    test::TempDir dir;
    SaveRig a(dir.str());
    a.Place(1.5, 20.5, 1.5, "Brick");
    ASSERT_TRUE(a.world->SaveGame("one"));
    EXPECT_FALSE(a.world->SaveGame("two"));
    EXPECT_EQ(a.rt.log.Count(LogLevel::Warning, "A save is already running; 'two' not started"), 1);
    a.world->FinishSave();
    EXPECT_FALSE(a.world->isSaving());
    EXPECT_TRUE(a.world->SaveGame("two"));
    a.world->FinishSave();
    EXPECT_TRUE(std::filesystem::exists(a.world->SavePath("two")));
}

}  // namespace
}  // namespace qs::voxel
