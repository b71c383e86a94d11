#include "game/hosting/world_saves.h"

#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/runtime.h"
#include "game/player/network_player.h"
#include "game/player/save_and_loading_inventory.h"
#include "net/network_client.h"
#include "net/network_server.h"
#include "net/replicated_object.h"
#include "voxel/content_catalogue.h"
#include "voxel/voxel_world.h"
#include "voxel/world_save.h"

#include <filesystem>
#include <set>

namespace qs::game::WorldSaves {
namespace {

// Saves that could be neither read nor moved aside: this run writes nothing over them.
struct KeptSaves {
    std::set<std::string> names;
};

NetworkPlayer* HostsOwnPlayer(Runtime& r) {
    net::ReplicatedObject* o = net::NetworkClient::For(r).localPlayer();
    return o ? o->GetComponent<NetworkPlayer>() : nullptr;
}

bool OthersHere(Runtime& r) {
    bool others = false;
    net::NetworkServer::For(r).ForEachConnection([&](net::NetworkConnection& c) {
        if (!c.sharesServerRuntime() && !c.isClosing()) others = true;
    });
    return others;
}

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

Outcome Save(Runtime& r, const std::string& name) {
    if (!net::NetworkServer::For(r).active()) return Outcome::NotHost;
    voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(r);
    if (!world) return Outcome::Failed;
    if (r.Static<KeptSaves>().names.count(name)) {
        r.log().Warning("Save '{}' is not written: its file could not be read nor moved aside, and is kept as it is", name);
        return Outcome::Failed;
    }
    if (NetworkPlayer* own = HostsOwnPlayer(r)) SaveAndLoadingInventory::Save(r.prefs(), own->serverInventory().entries());
    return world->SaveGame(name) ? Outcome::Done : Outcome::Failed;
}

Outcome Load(Runtime& r, const std::string& name) {
    if (!net::NetworkServer::For(r).active()) return Outcome::NotHost;
    voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(r);
    if (!world || OthersHere(r)) return Outcome::Failed;
    if (!world->LoadGame(false, false, name)) return Outcome::Failed;
    if (NetworkPlayer* own = HostsOwnPlayer(r)) {
        const auto& content = voxel::ContentCatalogue::Of(r);
        ServerInventory& carried = own->serverInventory();
        carried.Fill(content, SaveAndLoadingInventory::Loading(r.prefs(), content, own->config().initialItems, r.log()));
        if (voxel::PlayerInventory* local = own->inventory()) ServerInventory::Follow(carried.Encode(), content, *local);
    }
    return Outcome::Done;
}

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
        r.Static<KeptSaves>().names.insert(name);
        r.log().Error("The unreadable save {} could not be moved aside ({}); no save of this game is written over it",
                      path, ec.message());
    } else {
        r.log().Warning("The unreadable save {} was moved to {}", path, aside);
    }
    Tell(r, *world, texts.Format("continue_unreadable", name));
}

}  // namespace qs::game::WorldSaves
