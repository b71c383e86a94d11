#include "game/hosting/world_saves.h"

#include "engine/localization.h"
#include "engine/runtime.h"
#include "game/world/random_world.h"
#include "game/world/world_persistence.h"
#include "voxel/voxel_world.h"
#include "voxel/world_save.h"

#include <filesystem>

namespace qs::game::WorldSaves {
namespace {

// What the last PrepareHosting found, for the HUD once the world stands.
struct Found {
    std::string key;   // localisation key, empty: nothing to tell
    std::string name;  // the save's name
};

// NAME.qsworld.unreadable-1, -2, ...: the first name not taken.
std::string AsideName(const std::string& path) {
    for (int i = 1;; ++i) {
        std::string candidate = path + ".unreadable-" + std::to_string(i);
        std::error_code ec;
        if (!std::filesystem::exists(candidate, ec)) return candidate;
    }
}

}  // namespace

bool PrepareHosting(Runtime& r, bool continued, std::string& why) {
    WorldPersistenceSettings& settings = WorldPersistence::Settings(r);
    Found& found = r.Static<Found>();
    found = {};
    settings.startNew = !continued;
    RandomWorld::SetNewGame(r, !continued);
    // Where no world is kept (a test session that keeps none), there is nothing to look at.
    if (!settings.enabled) return true;
    std::string path, reason;
    const voxel::SaveState state = WorldPersistence::Check(r, settings.name, path, reason);
    if (path.empty()) {
        why = "the save name '" + settings.name + "' is not allowed, or there is no data folder";
        return false;
    }
    if (state == voxel::SaveState::Missing) {
        if (continued) found = {"continue_no_save", settings.name};
        return true;
    }
    if (state == voxel::SaveState::Readable) return true;
    // A file that cannot be continued: kept as it is, but out of the game's way.
    const std::string aside = AsideName(path);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        why = "the saved game " + path + " can be neither continued (it is " + reason + ") nor moved aside (" +
              ec.message() + ")";
        r.log().Error("{}", why);
        return false;
    }
    r.log().Warning("The save {} cannot be continued (it is {}); it was moved to {}", path, reason, aside);
    if (continued) {
        found = {"continue_unreadable", settings.name};
        // The last game's island, grown afresh.
        settings.startNew = true;
    }
    return true;
}

void TellWhatWasFound(Runtime& r) {
    Found& found = r.Static<Found>();
    if (found.key.empty()) return;
    const std::string text = Localization::Of(r).Format(found.key, found.name);
    found = {};
    r.log().Warning("{}", text);
    if (voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(r)) world->ShowMessage(text, 8);
}

}  // namespace qs::game::WorldSaves
