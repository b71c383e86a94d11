#include "game/hosting/world_saves.h"

#include "engine/localization.h"
#include "engine/runtime.h"
#include "voxel/voxel_world.h"
#include "voxel/world_save.h"

#include <filesystem>

namespace qs::game::WorldSaves {
namespace {

// NAME.qsworld.unreadable-1, -2, ...: the first name not taken.
std::string AsideName(const std::string& path) {
    for (int i = 1;; ++i) {
        std::string candidate = path + ".unreadable-" + std::to_string(i);
        std::error_code ec;
        if (!std::filesystem::exists(candidate, ec)) return candidate;
    }
}

void Tell(Runtime& r, voxel::VoxelWorld& world, const std::string& text) {
    r.log().Warning("{}", text);
    world.ShowMessage(text, 8);
}

}  // namespace

void ContinueSavedWorld(Runtime& r, const std::string& name) {
    voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(r);
    if (!world) return;
    const Localization& texts = Localization::Of(r);
    const std::string path = world->SavePath(name);
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) {
        Tell(r, *world, texts.Format("continue_no_save", name));
        return;
    }
    if (world->LoadGame(false, false, name)) return;
    const std::string aside = AsideName(path);
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        // No name, no save: nothing this run saves can land on it.
        world->settings.saveName.clear();
        r.log().Error("The unreadable save {} could not be moved aside ({}); no save of this game is written over it",
                      path, ec.message());
    } else {
        r.log().Warning("The unreadable save {} was moved to {}", path, aside);
    }
    Tell(r, *world, texts.Format("continue_unreadable", name));
}

}  // namespace qs::game::WorldSaves
