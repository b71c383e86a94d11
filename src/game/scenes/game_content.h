// Registers with a runtime what the game builds by name: the "Game" scene (the world object with
// its voxel world, world choice and world state; the main camera; the ambience mixer), the
// networked player template and the network manager template, with their tunables read from
// the content folder (assets/game/).
#pragma once

#include "game/objects/item_sweeper.h"
#include "game/objects/network_item.h"
#include "voxel/world_definition.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qs {
class BoxModel;
class GameObject;
class Runtime;
class Scene;
}  // namespace qs

namespace qs::net {
class ReplicatedObject;
}

namespace qs::game {

namespace GameTemplates {
inline constexpr const char* PLAYER = "Player";
inline constexpr const char* NETWORK_MANAGER = "NetworkManager";
inline constexpr std::uint32_t PLAYER_ASSET_ID = 0x51500100;
inline constexpr std::uint64_t WORLD_SCENE_ID = 0x51570001;  // the world object of the "Game" scene
inline constexpr int HIT_BOX_LAYER = 9;
// World objects (object_templates.cpp). Item world templates take their ids from their names.
inline constexpr const char* DROPPED_VOXEL = "DroppedVoxel";  // world.json "voxelPrefab" names it
inline constexpr const char* ARROW = "Arrow";                 // the flying arrow
inline constexpr const char* ARROW_PICKUP = "ArrowPickup";    // an arrow lying where it struck
inline constexpr const char* BLOOD_PARTICLES = "BloodParticles";
inline constexpr const char* MUZZLE_FLASH = "MuzzleFlash";
inline constexpr std::uint32_t DROPPED_VOXEL_ASSET_ID = 0x51500201;
inline constexpr std::uint32_t ARROW_ASSET_ID = 0x51500202;
inline constexpr std::uint32_t ARROW_PICKUP_ASSET_ID = 0x51500203;
inline constexpr std::uint32_t BLOOD_PARTICLES_ASSET_ID = 0x51500204;
inline constexpr std::uint32_t MUZZLE_FLASH_ASSET_ID = 0x51500205;
inline constexpr std::uint32_t ITEM_ASSET_ID_BASE = 0x51510000;  // | 16 bits of the template name's hash
// The dropped items' own layer; the bomb stays on the default layer so that it strikes characters.
inline constexpr int ITEM_LAYER = NetworkItem::LAYER;
inline constexpr int PICKUP_ZONE_LAYER = 13;  // dropped items' pickup zones, which meet players' bodies
}  // namespace GameTemplates

struct GameContentSettings {
    int workerThreads = 0;          // chunk generation threads per voxel world; 0: the world's default
    int visibleChunkDistance = -1;  // chunks; -1: the content's value
    int initialChunkDistance = -1;  // chunks ready before the world counts as initialised; -1: default
    std::int32_t seed = 0;          // the seed a new game's island grows from; 0: drawn at random
    double dayLength = -1;          // seconds of a whole day and night; 0 stops the clock; -1: the content's
    ItemSweeperSettings items;      // how long dropped items and arrows lie, and which merge
};

// Scenes and templates; safe to call again (later registrations replace earlier ones).
void RegisterGameContent(Runtime& runtime, const GameContentSettings& settings = {});

// The "Game" scene's builder (registered by RegisterGameContent; scenes that extend it call it).
void BuildGameScene(Scene& scene);

// The dropped items, arrows, bombs and effects (object_templates.cpp); called by RegisterGameContent.
void RegisterObjectTemplates(Runtime& runtime);
// A box model from assets/models/<name>.json, read once per runtime; null when there is none.
std::shared_ptr<const BoxModel> GameModel(Runtime& runtime, const std::string& name);
// The models of the lobby's character carousel, in its order (player.json "characters", the
// player's own model when it names none); a player's chosen index picks one of them.
std::vector<std::string> CharacterNames(Runtime& runtime);
// The world the last game grew (the preferences' last game), or the first one of world.json with
// its own seed when there was none; what the lobby shows behind its menu.
std::optional<voxel::WorldDefinition> LastGameWorld(Runtime& runtime);
// A JSON object from assets/game/<file>; an empty object (and an error line) when it is missing
// or not an object.
nlohmann::json ReadGameJson(Runtime& runtime, const std::string& file);
// Metres from a player within which its client gets the items, arrows and effects lying and
// flying there: world.json's "objectViewDistance", by default a chunk beyond the terrain a
// client keeps ("visibleChunkDistance"), so nothing pops up on ground already drawn.
float ObjectViewDistance(Runtime& runtime);
inline constexpr float OBJECT_VIEW_HYSTERESIS = 8;  // metres further before such an object leaves the view
// Makes a template's networked object one of those: only the clients whose players are within
// ObjectViewDistance get it (items, arrows and effects; creatures and chests alike).
void SeenNearby(net::ReplicatedObject& networked);

struct ProgramOptions;
// The start-up driver in the active scene, whose two steps create the network manager (with the
// options' network settings) and host a game: a game without the lobby, which continues the
// stored last game or starts (and stores) a new one.
GameObject& AddHostStartUp(Runtime& runtime, const ProgramOptions& options);

}  // namespace qs::game
