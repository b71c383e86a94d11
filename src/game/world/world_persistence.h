// Keeps a served world on disk, so that a restarted server or host continues the same island
// with everything built on it. Before serving, the save of the chosen name is checked; in the
// game scene its world definition, seed and island shape replace the drawn ones and its chunks
// are loaded. Afterwards the world is saved every `interval` seconds when something changed, when
// the operator asks, and when the server stops. A save never stalls a frame: the world copies its
// chunks at once and a worker writes them (VoxelWorld::SaveGame).
#pragma once

#include "engine/component.h"
#include "voxel/world_save.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qs {
class Runtime;
}
namespace qs::voxel {
class VoxelWorld;
}

namespace qs::game {

struct WorldPersistenceSettings {
    bool enabled = false;          // the programs switch it on; test sessions that want it opt in
    std::string name = "default";  // save name: letters, digits, '_' and '-', at most 64
    double interval = 120;         // seconds of real time between saves of a changed world; 0: only on stop and on request
    // A new game from the lobby: the save of that name is not continued, and the new world is
    // written over it at its first save (a file not of our format is never written over).
    bool startNew = false;
};

// Figures of this process's saves, for the operator's console and the metrics.
struct SaveFigures {
    std::uint64_t written = 0, failed = 0;
    double secondsTotal = 0;                // from snapshot to commit, over the written saves
    std::optional<voxel::SaveReport> last;  // the last save that finished
};

class WorldPersistence : public Component {
public:
    static constexpr const char* DEFAULT_NAME = "default";

    static WorldPersistenceSettings& Settings(Runtime& runtime);
    static WorldPersistence* Instance(Runtime& runtime);
    // Before serving: whether the save of the settings' name can be continued (or there is none
    // yet). A file that cannot be loaded is refused with an error line saying why and that it was
    // left untouched: the caller does not serve, so nothing is ever saved over it. A name that has
    // no save yet, other than the default one, starts a new world.
    static bool PrepareToServe(Runtime& runtime);
    // What is at the save of `name`: Missing, Readable (it can be continued) or Refused, with
    // `why` saying why not (a file not of our format, a newer format, a damaged chunk, a world
    // this game lacks). `path` gets the file's path, empty when the name is not allowed.
    static voxel::SaveState Check(Runtime& runtime, const std::string& name, std::string& path, std::string& why);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Starts a save now (the operator's `save`); false when one is running already or this
    // process does not keep its world.
    bool SaveNow();
    // The last save of a stopping server: writes what changed since the previous one and waits.
    void SaveBeforeStop();
    bool keepsWorld() const { return _keeping; }
    const SaveFigures& figures() const { return _figures; }
    const std::string& saveName() const { return _name; }

private:
    voxel::VoxelWorld* World();
    void ApplySavedChoice(const voxel::SaveMeta& meta);
    bool StartSave();
    void OnSaveFinished(const voxel::SaveReport& report);

    bool _keeping = false;  // serving, with persistence on: this process owns the save
    std::string _name;
    bool _onDisk = false;   // the save file holds this world (loaded from it, or written since)
    bool _dirty = false;    // a chunk changed since the last snapshot
    double _lastSave = 0;   // real seconds of the last snapshot (or the start)
    SaveFigures _figures;
    voxel::VoxelWorld* _world = nullptr;
    std::uint64_t _changedSub = 0, _finishedSub = 0;
};

}  // namespace qs::game
