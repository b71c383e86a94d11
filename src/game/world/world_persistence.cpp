#include "game/world/world_persistence.h"

#include "engine/game_object.h"
#include "engine/preferences.h"
#include "engine/runtime.h"
#include "game/world/random_world.h"
#include "game/world/world_state.h"
#include "net/network_server.h"
#include "voxel/content_catalogue.h"
#include "voxel/raw_chunk_codec.h"
#include "voxel/voxel_world.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace qs::game {
namespace {

struct PersistenceStatics {
    WorldPersistenceSettings settings;
    Handle<WorldPersistence> instance;
};

std::string SavePathOf(Runtime& r, const std::string& name) {
    return voxel::VoxelWorld::SavePathIn(voxel::VoxelWorld::SaveFolderOf(r.options().dataDir), name);
}

std::optional<std::int32_t> ParseSeed(const std::string& text) {
    std::int32_t seed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return seed;
}

// Why a readable save still cannot be continued by this program, or empty. Every chunk is
// decoded aside, so a save that would fail half way through loading is refused before serving.
std::string WhyNotContinued(Runtime& r, const std::string& path, const voxel::SaveMeta& meta) {
    const voxel::ContentCatalogue& content = voxel::ContentCatalogue::Of(r);
    const auto world = meta.find("world");
    if (world == meta.end() || !content.World(world->second))
        return "of a world this game's content does not have ('" + (world == meta.end() ? "" : world->second) + "')";
    const auto seed = meta.find("seed");
    if (seed == meta.end() || !ParseSeed(seed->second)) return "without a usable seed";
    std::vector<voxel::SavedChunk> chunks;
    voxel::SaveMeta again;
    std::string error;
    if (!voxel::WorldSave::Read(path, chunks, again, &error)) return error;
    const voxel::WorldDefinition& def = *content.World(world->second);
    for (const voxel::SavedChunk& c : chunks) {
        voxel::Chunk scratch(c.coord);
        if (c.coord.y < def.minChunkY || c.coord.y > def.maxChunkY) error = "outside the world's chunk layers";
        else if (!voxel::RawChunkCodec::Decode(c.raw.data(), c.raw.size(), content, scratch, &error)) {}
        else continue;
        return "damaged: chunk (" + std::to_string(c.coord.x) + ", " + std::to_string(c.coord.y) + ", " +
               std::to_string(c.coord.z) + ") is " + error;
    }
    return {};
}

}  // namespace

WorldPersistenceSettings& WorldPersistence::Settings(Runtime& runtime) {
    return runtime.Static<PersistenceStatics>().settings;
}

WorldPersistence* WorldPersistence::Instance(Runtime& runtime) {
    auto& statics = runtime.Static<PersistenceStatics>();
    if (WorldPersistence* cached = statics.instance.Get(); cached && !cached->isDestroyed()) return cached;
    statics.instance = runtime.scenes().FindObjectOfType<WorldPersistence>();
    return statics.instance.Get();
}

voxel::SaveState WorldPersistence::Check(Runtime& r, const std::string& name, std::string& path, std::string& why) {
    path = SavePathOf(r, name);
    why.clear();
    if (path.empty()) {
        why = "a name that is not allowed (letters, digits, '_' and '-', at most 64), or there is no data folder";
        return voxel::SaveState::Refused;
    }
    voxel::SaveMeta meta;
    const voxel::SaveState state = voxel::WorldSave::Inspect(path, meta, &why);
    if (state != voxel::SaveState::Readable) return state;
    why = WhyNotContinued(r, path, meta);
    if (!why.empty()) return voxel::SaveState::Refused;
    r.log().Info("Continuing save '{}' ({}): world '{}' seed {}, {} modified chunks", name, path, meta["world"],
                 meta["seed"], meta["chunkCount"]);
    return voxel::SaveState::Readable;
}

bool WorldPersistence::PrepareToServe(Runtime& r) {
    const WorldPersistenceSettings& s = Settings(r);
    if (!s.enabled) return true;
    std::string path, why;
    switch (Check(r, s.name, path, why)) {
    case voxel::SaveState::Missing:
        // The default world continues the last game of the preferences; any other name is a new one.
        if (s.name != DEFAULT_NAME) RandomWorld::SetNewGame(r, true);
        r.log().Info("No save '{}' yet: this world will be kept in {}", s.name, path);
        return true;
    case voxel::SaveState::Readable:
        return true;
    case voxel::SaveState::Refused:
        break;
    }
    if (path.empty()) {
        r.log().Error("The world name '{}' is not allowed (letters, digits, '_' and '-', at most 64), or there is no data folder",
                      s.name);
        return false;
    }
    r.log().Error("Save '{}' ({}) cannot be continued: it is {}. The file was left untouched; start with another "
                  "--world NAME, or move the file away",
                  s.name, path, why);
    return false;
}

voxel::VoxelWorld* WorldPersistence::World() {
    if (!_world) _world = voxel::VoxelWorld::Instance(runtime());
    return _world;
}

void WorldPersistence::Awake() {
    Runtime& r = runtime();
    const WorldPersistenceSettings& s = Settings(r);
    // Only the process that serves the world keeps it; a client's copy is the server's business.
    if (!s.enabled || !net::NetworkServer::For(r).active() || !World()) return;
    _keeping = true;
    _name = s.name;
    _world->settings.saveName = _name;
    voxel::SaveMeta meta;
    std::string why;
    if (!s.startNew && voxel::WorldSave::Inspect(SavePathOf(r, _name), meta, &why) == voxel::SaveState::Readable) {
        ApplySavedChoice(meta);
        _onDisk = true;
    }
}

void WorldPersistence::ApplySavedChoice(const voxel::SaveMeta& meta) {
    Runtime& r = runtime();
    const std::string& name = meta.at("world");
    const std::int32_t seed = ParseSeed(meta.at("seed")).value_or(0);
    if (auto* choice = GetComponent<RandomWorld>()) {
        if (!choice->ApplyNamed(name, seed))
            if (const voxel::WorldDefinition* def = voxel::ContentCatalogue::Of(r).World(name)) {
                choice->worldsDefinitions.push_back(*def);
                choice->ApplyNamed(name, seed);
            }
        // The preferences' last game follows the world this process continues.
        r.prefs().SetInt(RandomWorld::ID_LAST_GAME, choice->chosenIndex());
        r.prefs().SetInt(RandomWorld::SEED_LAST_GAME, seed);
    } else {
        voxel::WorldDefinition def = _world->world();
        if (const voxel::WorldDefinition* named = voxel::ContentCatalogue::Of(r).World(name)) def = *named;
        def.seed = seed;
        _world->SetWorld(def);
    }
    const auto radius = meta.find("islandRadius");
    const auto slope = meta.find("islandSlope");
    auto* state = GetComponent<WorldState>();
    if (state && radius != meta.end() && slope != meta.end()) {
        const float rv = std::strtof(radius->second.c_str(), nullptr);
        const float sv = std::strtof(slope->second.c_str(), nullptr);
        if (std::isfinite(rv) && std::isfinite(sv) && rv >= 0 && sv >= 0) {
            state->_islandRadiusParam = rv;
            state->_islandSlopeFactor = sv;
            state->keepIslandShape = true;
        }
    }
}

void WorldPersistence::Start() {
    if (!_keeping) return;
    voxel::VoxelWorld& world = *World();
    _lastSave = runtime().clock().realtimeSinceStartup();
    _changedSub = world.chunkChanged.Subscribe([this](voxel::Chunk&) { _dirty = true; });
    _finishedSub = world.saveFinished.Subscribe([this](const voxel::SaveReport& r) { OnSaveFinished(r); });
    if (_onDisk && !world.LoadGame(_name)) {
        // Checked before serving, so the file changed since: whatever it is now, it is not saved over.
        runtime().log().Error("Save '{}' could not be loaded after all; this run keeps nothing, and the file stays as it is",
                              _name);
        _keeping = false;
    }
}

void WorldPersistence::OnDestroy() {
    // The world may have gone first; its slot then reads empty.
    if (voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(runtime()); world && world == _world && _changedSub) {
        world->chunkChanged.Unsubscribe(_changedSub);
        world->saveFinished.Unsubscribe(_finishedSub);
    }
    _changedSub = _finishedSub = 0;
}

bool WorldPersistence::StartSave() {
    voxel::VoxelWorld* world = World();
    if (!world || !world->SaveGame(_name)) return false;
    _dirty = false;
    _lastSave = runtime().clock().realtimeSinceStartup();
    return true;
}

void WorldPersistence::Update() {
    if (!_keeping) return;
    voxel::VoxelWorld* world = World();
    if (!world || world->isSaving() || !world->isInitialized()) return;
    // A new world is written once at once, so its name keeps it from the first minute on.
    if (!_onDisk && _figures.failed == 0) {
        StartSave();
        return;
    }
    const double interval = Settings(runtime()).interval;
    if (interval <= 0 || !_dirty) return;
    if (runtime().clock().realtimeSinceStartup() - _lastSave >= interval) StartSave();
}

bool WorldPersistence::SaveNow() {
    if (!_keeping) return false;
    return StartSave();
}

void WorldPersistence::SaveBeforeStop() {
    if (!_keeping) return;
    voxel::VoxelWorld* world = World();
    if (!world) return;
    world->FinishSave();
    if ((_dirty || !_onDisk) && StartSave()) world->FinishSave();
}

void WorldPersistence::OnSaveFinished(const voxel::SaveReport& report) {
    if (report.ok) {
        ++_figures.written;
        _figures.secondsTotal += report.seconds;
        _onDisk = true;
    } else {
        ++_figures.failed;
        _dirty = true;  // tried again at the next interval
    }
    _figures.last = report;
}

}  // namespace qs::game
