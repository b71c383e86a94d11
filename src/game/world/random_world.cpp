#include "game/world/random_world.h"

#include "engine/preferences.h"
#include "engine/runtime.h"
#include "game/world/world_choice_message.h"
#include "voxel/voxel_world.h"

namespace qs::game {
namespace {

struct RandomWorldStatics {
    bool isNewGame = false;
};

}  // namespace

bool RandomWorld::IsNewGame(Runtime& runtime) {
    return runtime.Static<RandomWorldStatics>().isNewGame;
}
void RandomWorld::SetNewGame(Runtime& runtime, bool value) {
    runtime.Static<RandomWorldStatics>().isNewGame = value;
}

void RandomWorld::ContinueOrStartNewGame(Runtime& runtime) {
    const Preferences& prefs = runtime.prefs();
    // Half a record counts as none: with a seed stored but no index, a new game starts and both
    // are drawn again.
    SetNewGame(runtime, !prefs.HasKey(ID_LAST_GAME) || !prefs.HasKey(SEED_LAST_GAME));
}

int RandomWorld::RandomIndex() {
    const int count = static_cast<int>(worldsDefinitions.size());
    if (count <= 1) return 0;
    return runtime().random().Range(0, count - 1);
}

std::int32_t RandomWorld::RandomSeed() {
    return runtime().random().Range(seedRandomMin, seedRandomMax);
}

void RandomWorld::Awake() {
    Runtime& r = runtime();
    if (!worldEnvironment) worldEnvironment = voxel::VoxelWorld::Instance(r);
    if (!worldEnvironment) {
        r.log().Error("RandomWorld has no voxel world to choose for");
        return;
    }
    if (worldsDefinitions.empty()) {
        r.log().Error("RandomWorld has no world definitions; the voxel world keeps its own");
        return;
    }
    // Comes before any use of the preferences, so a choice taken from a server leaves the stored
    // last game untouched.
    if (ApplyJoined()) return;
    Preferences& prefs = r.prefs();
    if (IsNewGame(r)) {
        const int index = RandomIndex();
        const std::int32_t seed = RandomSeed();
        prefs.SetInt(ID_LAST_GAME, index);
        prefs.SetInt(SEED_LAST_GAME, seed);
        Apply(index, seed);
        return;
    }
    int index = prefs.HasKey(ID_LAST_GAME) ? prefs.GetInt(ID_LAST_GAME) : RandomIndex();
    const std::int32_t seed = prefs.HasKey(SEED_LAST_GAME) ? prefs.GetInt(SEED_LAST_GAME) : RandomSeed();
    // The list may have become shorter since the index was stored. The seed read above is still
    // used.
    if (index < 0 || index >= static_cast<int>(worldsDefinitions.size())) {
        r.log().Warning("Stored world index {} is out of range; a random world is used", index);
        index = RandomIndex();
    }
    Apply(index, seed);
}

bool RandomWorld::ApplyNamed(const std::string& name, std::int32_t seed) {
    for (std::size_t i = 0; i < worldsDefinitions.size(); ++i)
        if (worldsDefinitions[i].name == name) {
            Apply(static_cast<int>(i), seed);
            return true;
        }
    return false;
}

bool RandomWorld::ApplyJoined() {
    Runtime& r = runtime();
    const WorldChoiceMessage* joined = JoinedWorldChoice::ForPureClient(r);
    if (!joined) return false;
    if (ApplyNamed(joined->worldName, joined->seed)) return true;
    r.log().Warning("The server's world '{}' is not among this game's worlds; using this client's own choice",
                    joined->worldName);
    return false;
}

void RandomWorld::Apply(int index, std::int32_t seed) {
    _chosenIndex = index;
    voxel::WorldDefinition& def = worldsDefinitions[static_cast<std::size_t>(index)];
    def.seed = seed;
    worldEnvironment->SetWorld(def);
}

}  // namespace qs::game
