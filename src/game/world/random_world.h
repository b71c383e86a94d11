// Chooses the world definition and seed of a game before the voxel world generates anything: a
// new game draws both and remembers them as the last game; a continued game reuses them; a
// client that joined another process's server takes what that server told it.
#pragma once

#include "engine/component.h"
#include "voxel/world_definition.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qs {
class Runtime;
}
namespace qs::voxel {
class VoxelWorld;
}

namespace qs::game {

class RandomWorld : public Component {
public:
    static constexpr const char* ID_LAST_GAME = "IdLastGame";
    static constexpr const char* SEED_LAST_GAME = "SeedLastGame";

    std::int32_t seedRandomMin = 0;  // lowest seed drawn
    std::int32_t seedRandomMax = 1;  // seeds are drawn below this
    voxel::VoxelWorld* worldEnvironment = nullptr;
    std::vector<voxel::WorldDefinition> worldsDefinitions;

    // Per runtime: the lobby starts a new game (true) or continues the last one (false).
    static bool IsNewGame(Runtime& runtime);
    static void SetNewGame(Runtime& runtime, bool value);
    // For the programs that host without the lobby (the dedicated server, --host): continue the
    // stored last game, or, when there is none, start a new one, which then gets stored.
    static void ContinueOrStartNewGame(Runtime& runtime);

    void Awake() override;

    // Both draw from the runtime's generator, so a runtime given a seed chooses the same world.
    // Uniform in 0 .. count-2 (the last definition is never drawn), 0 for one definition.
    int RandomIndex();
    std::int32_t RandomSeed();
    // Chooses the definition of that name with that seed (a continued save's); false when this
    // game has no world of that name.
    bool ApplyNamed(const std::string& name, std::int32_t seed);
    // The index and seed chosen, for tests and logs.
    int chosenIndex() const { return _chosenIndex; }

private:
    void Apply(int index, std::int32_t seed);
    bool ApplyJoined();
    int _chosenIndex = -1;
};

}  // namespace qs::game
