// The save loader, which reads whatever file lies at a save's path: any file is either loaded
// whole into a world, or refused with the running world's chunks untouched.
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "fuzz_support.h"
#include "voxel/content_catalogue.h"
#include "voxel/voxel_world.h"
#include "voxel/world_hash.h"
#include "voxel/world_save.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace qs;
using namespace qs::voxel;

namespace {

struct SaveWorld {
    SaveWorld() {
        folder = std::filesystem::temp_directory_path() / ("qs-save-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "saves");
        runtime = fuzz::QuietRuntime("save", folder.string());
        GameObject& go = runtime->scenes().Active().CreateObject("World");
        world = &go.AddComponent<VoxelWorld>();
        world->settings.serverMode = true;
        world->settings.workerThreads = 1;
        world->settings.initialChunkDistance = 0;
        world->settings.visibleChunkDistance = 0;
        world->SetWorld(*world->content().World("Island"));
        runtime->Step(0);
    }
    ~SaveWorld() { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
    std::unique_ptr<Runtime> runtime;
    VoxelWorld* world = nullptr;
};

SaveWorld& World() {
    static SaveWorld w;
    return w;
}

// Seeds: real saves of an edited island, one of them written over twice.
void Record() {
    if (fuzz::RecordFolder().empty()) return;
    SaveWorld& w = World();
    const VoxelDefinition* glass = w.world->content().Voxel("Glass");
    for (int i = 0; i < 3; ++i) {
        w.world->PlaceVoxel({i * 20.5, 40.5, 3.5}, glass, {.playSound = false});
        w.world->SaveGame("seed");
        w.world->FinishSave();
        std::ifstream in(w.world->SavePath("seed"), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fuzz::WriteSeed("save" + std::to_string(i) + ".qsworld", bytes);
    }
    w.world->LoadGame("nothing");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Record();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SaveWorld& w = World();
    const std::string path = w.world->SavePath("fuzz");
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    SaveMeta meta;
    std::string why;
    const SaveState state = WorldSave::Inspect(path, meta, &why);
    fuzz::Require(state != SaveState::Refused || !why.empty(), "a refused save without a reason");
    const WorldHash before = ModifiedChunksHash(*w.world);
    if (!w.world->LoadGame("fuzz"))
        fuzz::Require(ModifiedChunksHash(*w.world).hash == before.hash, "a refused save changed the world");
    else
        fuzz::Require(state == SaveState::Readable, "a save loaded that inspection refused");
    return 0;
}
