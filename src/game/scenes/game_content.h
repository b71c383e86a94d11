// Registers with a runtime what the game builds by name: the "Game" scene (the world object with
// its voxel world, world choice and world state; the main camera; the ambience mixer), the
// networked player template and the network manager template, with their tunables read from
// the content folder (assets/game/).
#pragma once

#include <cstdint>

namespace qs {
class GameObject;
class Runtime;
class Scene;
}  // namespace qs

namespace qs::game {

namespace GameTemplates {
inline constexpr const char* PLAYER = "Player";
inline constexpr const char* NETWORK_MANAGER = "NetworkManager";
inline constexpr std::uint32_t PLAYER_ASSET_ID = 0x51500100;
inline constexpr std::uint64_t WORLD_SCENE_ID = 0x51570001;  // the world object of the "Game" scene
inline constexpr int HIT_BOX_LAYER = 9;
}  // namespace GameTemplates

struct GameContentSettings {
    int workerThreads = 0;          // chunk generation threads per voxel world; 0: the world's default
    int visibleChunkDistance = -1;  // chunks; -1: the content's value
    int initialChunkDistance = -1;  // chunks ready before the world counts as initialised; -1: default
};

// Scenes and templates; safe to call again (later registrations replace earlier ones).
void RegisterGameContent(Runtime& runtime, const GameContentSettings& settings = {});

// The "Game" scene's builder (registered by RegisterGameContent; scenes that extend it call it).
void BuildGameScene(Scene& scene);

struct ProgramOptions;
// The start-up driver in the active scene, whose two steps create the network manager (with the
// options' network settings) and host a game: a game without the lobby, which continues the
// stored last game or starts (and stores) a new one.
GameObject& AddHostStartUp(Runtime& runtime, const ProgramOptions& options);

}  // namespace qs::game
