#include "game/scenes/game_content.h"
#include "game/scenes/content_values.h"
#include "game/scenes/creature_templates.h"
#include "game/scenes/game_hud.h"
#include "game/scenes/game_menus.h"
#include "engine/ui/screen.h"

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/json_float.h"
#include "engine/json_int.h"
#include "engine/physics/box_collider.h"
#include "engine/preferences.h"
#include "engine/physics/character_controller.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/runtime.h"
#include "game/frontend/ambient_sound_mixer.h"
#include "game/hosting/custom_network_manager.h"
#include "game/hosting/headless_session.h"
#include "game/hosting/lobby_notice.h"
#include "engine/localization.h"
#include "game/hosting/server_discovery_menu.h"
#include "game/hosting/auth_request_message.h"
#include "game/hosting/auth_response_message.h"
#include "game/hosting/simple_password_authenticator.h"
#include "game/objects/item_drops.h"
#include "game/objects/obseticles_react.h"
#include "game/player/humanoid_rig.h"
#include "game/player/network_character_model.h"
#include "game/player/network_player.h"
#include "game/startup/game_main.h"
#include "game/startup/program_options.h"
#include "game/startup/scene_keyword.h"
#include "game/world/network_damage_taker.h"
#include "game/world/network_day_cycle.h"
#include "game/world/random_world.h"
#include "game/world/world_choice_message.h"
#include "game/world/world_persistence.h"
#include "game/world/world_state.h"
#include "net/network_animator.h"
#include "net/network_discovery.h"
#include "net/network_protocol.h"
#include "net/network_transform.h"
#include "net/replicated_object.h"
#include "voxel/content_catalogue.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/voxel_player.h"
#include "voxel/voxel_world.h"
#include "voxel/voxel_world_object.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>

namespace qs::game {
namespace {

using nlohmann::json;

// The tunables of the game's templates, read once per runtime from assets/game/.
struct GameTunables {
    // Each holds a JSON object once loaded, an empty one if its file could not be used, so a
    // lookup needs no check of the document's type.
    json world, player, ambience;
    std::shared_ptr<const AnimatorController> playerAnimator;
    std::map<std::string, std::shared_ptr<const BoxModel>> models;  // null: not found or malformed
    // Overrides from RegisterGameContent. They win over world.json when the scene is built, so
    // they must be stored before that.
    GameContentSettings settings;
    bool loaded = false;
};

// Gives back an object whatever happens: a missing file, broken JSON or a top-level array all end
// as an empty object plus one log entry.
json ReadJson(Runtime& r, const std::string& file) {
    const std::string path = (std::filesystem::path(r.assetsDir()) / "game" / file).string();
    std::ifstream in(path);
    if (!in) {
        r.log().Error("Game content {} is missing; built-in values are used", path);
        return json::object();
    }
    // The last argument turns parse exceptions off; malformed text comes back as a discarded
    // value, which the next check catches.
    json j = json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        r.log().Error("Game content {} is not a JSON object; built-in values are used", path);
        return json::object();
    }
    return j;
}

GameTunables& Tunables(Runtime& r) {
    auto& t = r.Static<GameTunables>();
    if (t.loaded) return t;
    // Set before the reads, so a file that fails is reported once and not read again on every
    // later call. Edits to the content files therefore need a new runtime to show.
    t.loaded = true;
    t.world = ReadJson(r, "world.json");
    t.player = ReadJson(r, "player.json");
    t.ambience = ReadJson(r, "ambience.json");
    std::string error;
    t.playerAnimator = AnimatorController::Load(
        (std::filesystem::path(r.assetsDir()) / "game" / "player_animator.json").string(), error);
    // A missing controller is not fatal: the pointer stays null and BuildPlayer leaves the
    // animator without one.
    if (!t.playerAnimator) r.log().Error("Player animator not loaded: {}", error);
    return t;
}

// A box model from assets/models/<name>.json, read once per runtime; null when there is none.
std::shared_ptr<const BoxModel> Model(Runtime& r, const std::string& name) {
    auto& models = Tunables(r).models;
    if (auto it = models.find(name); it != models.end()) return it->second;
    // The empty slot goes into the map before any check, so a failed name is remembered as null
    // and costs no second disk read or warning. The reference stays valid because std::map does
    // not move its elements.
    auto& slot = models[name];
    // The name becomes part of a path, so separators and dots are refused to keep the lookup
    // inside the models folder: "Bow" passes, while "../Bow" and "Bow.json" give null.
    if (name.empty() || name.find_first_of("/\\.") != std::string::npos) return slot;
    std::ifstream in((std::filesystem::path(r.assetsDir()) / "models" / (name + ".json")).string());
    // A missing file is silent, since a model is optional; only a file that exists but cannot be
    // used is logged below.
    if (!in) return slot;
    const json j = json::parse(in, nullptr, false);
    std::string error;
    if (!j.is_discarded()) slot = BoxModel::FromJson(j, error);
    if (!slot) r.log().Warning("Model {} not loaded: {}", name, j.is_discarded() ? "not JSON" : error);
    return slot;
}

std::vector<InventoryItemSetting> GetItems(const ContentDoc& d, const char* key) {
    std::vector<InventoryItemSetting> out;
    auto it = d.doc.find(key);
    if (it == d.doc.end() || !it->is_array()) return out;
    for (const auto& e : *it) {
        if (!e.is_object()) continue;
        InventoryItemSetting s;
        s.item = Get<std::string>(e, "item", "");
        s.quantity = Get(ContentDoc{e, d.file, d.log}, "quantity", s.quantity);
        if (!s.item.empty()) out.push_back(s);
    }
    return out;
}

// The position is relative to the parent, so nested children add up their offsets.
GameObject& Child(GameObject& parent, const char* name, glm::vec3 localPosition = {0, 0, 0}) {
    GameObject& c = parent.scene().CreateObject(name, &parent.transform());
    c.transform().SetLocalPosition(localPosition);
    return c;
}

// Makes a child object with its own trigger box, and returns the damage taker so that the caller
// can set the multiplier of that zone.
NetworkDamageTaker& AddHitBox(GameObject& parent, const char* name, glm::vec3 at, glm::vec3 size) {
    GameObject& box = Child(parent, name, at);
    box.SetLayer(GameTemplates::HIT_BOX_LAYER);
    auto& collider = box.AddComponent<BoxCollider>();
    collider.size = size;
    collider.isTrigger = true;  // weapons hit it; the character's own walking ignores it
    return box.AddComponent<NetworkDamageTaker>();
}

void BuildPlayer(GameObject& o) {
    Runtime& r = o.runtime();
    GameTunables& t = Tunables(r);
    const ContentDoc p{t.player, "player.json", r.log()};
    o.transform().SetPosition(GetVec3(p, "startPosition", {12, 90, 12}));
    o.AddComponent<net::ReplicatedObject>();

    // The rig: the model's bones when it has one, else a bare skeleton with the same names.
    Transform* headBone = nullptr;
    Transform* handBone = nullptr;
    Transform* chestBone = nullptr;
    if (auto model = Model(r, Get<std::string>(p, "model", "Pirate"))) {
        auto& body = o.AddComponent<Renderer>();
        body.model = model;
        body.BuildBones();
        headBone = o.transform().FindDeep("Biped Head");
        handBone = o.transform().FindDeep("Biped R Hand");
        chestBone = o.transform().FindDeep("Biped Spine1");
    }
    if (!handBone || !chestBone) {
        GameObject& pelvis = Child(o, "Biped Pelvis", {0, 0.95f, 0});
        GameObject& spineBase = Child(pelvis, "Biped Spine", {0, 0.1f, 0});
        GameObject& spine1 = Child(spineBase, "Biped Spine1", {0, 0.2f, 0});
        headBone = &Child(spine1, "Biped Head", {0, 0.45f, 0}).transform();
        handBone = &Child(spine1, "Biped R Hand", {0.35f, 0.05f, 0.25f}).transform();
        chestBone = &spine1.transform();
    }
    GameObject& bow = Child(handBone->gameObject(), "Bow");
    if (auto bowModel = Model(r, "Bow")) bow.AddComponent<Renderer>().model = bowModel;
    auto& rig = o.AddComponent<HumanoidRig>();
    rig.rightHand = handBone;
    rig.chest = chestBone;
    GameObject& spineSync = Child(o, "SpineRotationSync");
    GameObject& cameraPivot = Child(o, "CameraRotationAnchor", {0, 1.6f, 0});
    GameObject& cameraMount = Child(cameraPivot, "CameraAnchor", {0, 0, 0.1f});
    o.AddComponent<ObseticlesReact>().target = &o;

    // Hit zones: the body first, so explosions use the body's factor.
    NetworkDamageTaker& bodyZone = AddHitBox(o, "BodyHitBox", {0, 0.75f, 0}, {0.6f, 1.5f, 0.4f});
    bodyZone.damageMultiplier = Get(p, "bodyDamageMultiplier", bodyZone.damageMultiplier);
    // A head hit counts double unless the content says otherwise.
    AddHitBox(o, "HeadHitBox", {0, 1.65f, 0}, {0.3f, 0.3f, 0.3f}).damageMultiplier = Get<float>(p, "headDamageMultiplier", 2);

    auto& player = o.AddComponent<NetworkPlayer>();
    // Each tunable's default is the one on its setting.
    PlayerConfig c;
    player.syncInterval = Get(p, "syncInterval", player.syncInterval);
    c.melee.meleeRange = Get(p, "meleeRange", c.melee.meleeRange);
    c.melee.meleeBluntDamage = JsonInt(p, "meleeBluntDamage", c.melee.meleeBluntDamage, "player.json", r.log());
    c.melee.meleeHitDelay = Get(p, "meleeHitDelay", c.melee.meleeHitDelay);
    c.maxHealth = std::max(1, JsonInt(p, "maxHealth", c.maxHealth, "player.json", r.log()));
    c.hud.lifebarVisibleTime = Get(p, "indicatorVisibilityDuration", c.hud.lifebarVisibleTime);
    c.hud.lifebarSlideTime = Get(p, "indicatorLifebarChangeDuration", c.hud.lifebarSlideTime);
    c.defaultSlot = JsonInt(p, "defaultSlot", c.defaultSlot, "player.json", r.log());
    c.scoreByKill = JsonInt(p, "scoreByKill", c.scoreByKill, "player.json", r.log());
    c.scoreByHit = JsonInt(p, "scoreByHit", c.scoreByHit, "player.json", r.log());
    c.initialItems = GetItems(p, "initialItems");
    c.quickItems = GetItems(p, "quickItems");
    c.body.head = headBone;
    c.body.cameraRotationAnchor = &cameraPivot.transform();
    c.body.cameraAnchor = &cameraMount.transform();
    c.body.ArrowDisplay = Get(p, "arrowDisplay", c.body.ArrowDisplay);
    c.Arrow = GameTemplates::ARROW;
    c.BloodParticles = GameTemplates::BLOOD_PARTICLES;
    c.MuzzleFlash = GameTemplates::MUZZLE_FLASH;

    o.AddComponent<CharacterController>();
    auto& body = o.AddComponent<voxel::FirstPersonController>();
    body.cameraPivot = &cameraPivot.transform();
    // Sounds of the attack animations and of a block that would not fit; none when not named.
    auto clip = [&](const char* key) {
        const std::string name = Get<std::string>(p, key, "");
        return name.empty() ? AudioClipRef() : MakeClip(name);
    };
    c.hitSoundEffect = clip("hitSound");
    c.deathSoundEffect = clip("deathSound");
    c.BowReload = clip("bowReloadSound");
    player.Configure(std::move(c));
    body.cancelBuildSound = clip("cancelBuildSound");
    body.SetEnabled(false);  // only the local player walks it
    o.AddComponent<voxel::VoxelPlayer>();
    o.AddComponent<voxel::VoxelWorldObject>().SetEnabled(false);  // a dedicated server switches it on
    o.AddComponent<AudioSource>().spatialBlend = 1;

    auto& animator = o.AddComponent<Animator>();
    if (t.playerAnimator) animator.SetController(t.playerAnimator);
    auto& networkAnimator = o.AddComponent<net::NetworkAnimator>();
    networkAnimator.clientAuthority = true;
    networkAnimator.animator = &animator;
    auto& bodySync = o.AddComponent<net::NetworkTransform>();
    bodySync.authority = net::TransformAuthority::Owner;
    bodySync.sendInterval = Get(p, "transformSendInterval", bodySync.sendInterval);
    // The server holds a client to what its character can do: running, with a margin for a
    // running jump, and falling at full speed.
    bodySync.maxHorizontalSpeed = body.runSpeed * 1.25f;
    bodySync.maxVerticalSpeed = body.maxFallSpeed;
    auto& spineSyncComponent = o.AddComponent<net::NetworkTransform>();
    spineSyncComponent.authority = net::TransformAuthority::Owner;
    spineSyncComponent.target = &spineSync.transform();
    spineSyncComponent.syncPosition = false;
    spineSyncComponent.sendInterval = bodySync.sendInterval;

    // The crew of the lobby's carousel, in its order; the body wears the one its player chose.
    auto& look = o.AddComponent<NetworkCharacterModel>();
    for (const std::string& name : CharacterNames(r)) look.characters.push_back(Model(r, name));
}

// Wires the manager by names: the two scene keywords and the player template must be registered
// under the same constants before they are used.
void BuildNetworkManager(GameObject& o) {
    auto& manager = o.AddComponent<CustomNetworkManager>();
    manager.offlineScene = SceneKeyword::LOBBY;
    manager.onlineScene = SceneKeyword::GAME;
    manager.playerTemplate = GameTemplates::PLAYER;
    auto& auth = o.AddComponent<SimplePasswordAuthenticator>();
    // The authenticator lives on the same object as the manager that points to it, so the two
    // share a lifetime.
    manager.authenticator = &auth;
    o.AddComponent<net::NetworkDiscovery>();
    o.AddComponent<ServerDiscoveryMenu>();
}

void BuildAmbience(Scene& scene, Runtime& r, voxel::VoxelWorld& world) {
    const json& a = Tunables(r).ambience;
    GameObject& o = scene.CreateObject("AmbientSoundMixer");
    o.BeginBuild();
    auto& mixer = o.AddComponent<AmbientSoundMixer>();
    mixer.transitionSpeed = JsonFloat(a, "transitionSpeed", mixer.transitionSpeed, "ambience.json", r.log());
    mixer.env = &world;
    auto track = [&](const char* key, Handle<AudioSource>& source, const voxel::BiomeDefinition*& biome) {
        const json entry = a.contains(key) && a[key].is_object() ? a[key] : json::object();
        GameObject& child = scene.CreateObject(key, &o.transform());
        auto& s = child.AddComponent<AudioSource>();
        s.clip = MakeClip(Get<std::string>(entry, "clip", std::string("ambience_") + key));
        s.loop = true;
        s.volume = JsonFloat(entry, "volume", 0.0f, "ambience.json", r.log());
        source = &s;
        const std::string biomeName = Get<std::string>(entry, "biome", "");
        biome = world.content().Biome(biomeName);
        if (!biome) r.log().Warning("Ambience {}: unknown biome '{}'", key, biomeName);
    };
    track("jungle", mixer.jungleAudioSource, mixer.jungleBiome);
    track("beach", mixer.beachAudioSource, mixer.beachBiome);
    track("mountain", mixer.mountainAudioSource, mixer.mountainBiome);
    o.EndBuild();
}

}  // namespace

void BuildGameScene(Scene& scene) {
    Runtime& r = scene.runtime();
    const json& w = Tunables(r).world;

    GameObject& cameraObject = scene.CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.AddComponent<Camera>();
    cameraObject.AddComponent<AudioListener>();

    GameObject& o = scene.CreateObject("World");
    o.BeginBuild();
    auto& world = o.AddComponent<voxel::VoxelWorld>();
    const GameContentSettings& overrides = Tunables(r).settings;
    world.settings.visibleChunkDistance =
        overrides.visibleChunkDistance >= 0
            ? overrides.visibleChunkDistance
            : JsonInt(w, "visibleChunkDistance", world.settings.visibleChunkDistance, "world.json", r.log());
    if (overrides.initialChunkDistance >= 0) world.settings.initialChunkDistance = overrides.initialChunkDistance;
    if (overrides.workerThreads > 0) world.settings.workerThreads = overrides.workerThreads;
    o.AddComponent<ItemSweeper>().settings = overrides.items;
    auto& choice = o.AddComponent<RandomWorld>();
    choice.worldEnvironment = &world;
    choice.seedRandomMin = JsonInt<std::int32_t>(w, "seedRandomMin", 1, "world.json", r.log());
    choice.seedRandomMax = JsonInt<std::int32_t>(w, "seedRandomMax", 1000000, "world.json", r.log());
    if (overrides.seed > 0) choice.seedRandomMin = choice.seedRandomMax = overrides.seed;
    const voxel::ContentCatalogue& content = voxel::ContentCatalogue::Of(r);
    if (auto it = w.find("worlds"); it != w.end() && it->is_array())
        for (const auto& name : *it) {
            const voxel::WorldDefinition* def = name.is_string() ? content.World(name.get<std::string>()) : nullptr;
            if (def)
                choice.worldsDefinitions.push_back(*def);
            else
                r.log().Warning("world.json names an unknown world {}", name.dump());
        }
    if (choice.worldsDefinitions.empty() && !content.worlds().empty())
        choice.worldsDefinitions.push_back(content.worlds().front());
    o.AddComponent<net::ReplicatedObject>().sceneId = GameTemplates::WORLD_SCENE_ID;
    auto& state = o.AddComponent<WorldState>();
    state.dropInventoryOnDeath = Get<bool>(w, "dropInventoryOnDeath", true);
    ItemDrops& drops = ItemDrops::Of(r);
    drops.voxelPrefab = Get(w, "voxelPrefab", drops.voxelPrefab);
    AddCreatureSpawners(o, w);
    auto& day = o.AddComponent<NetworkDayCycle>();
    const ContentDoc worldDoc{w, "world.json", r.log()};
    day.dayLength = overrides.dayLength >= 0 ? static_cast<float>(overrides.dayLength) : Get(worldDoc, "dayLength", day.dayLength);
    day.startTime = Get(worldDoc, "startTime", day.startTime);
    // After the world choice and the world state: a continued save overrides what they chose.
    o.AddComponent<WorldPersistence>();
    o.EndBuild();

    BuildAmbience(scene, r, world);
    // A dedicated server shows no HUD: its messages go to its log. Its window still has the menus
    // (the way back to the lobby).
    if (!WorldState::IsDedicatedServer(r)) BuildGameHud(scene);
    BuildGameMenus(scene);
    // The game's own controller decides on the crosshair; a dedicated server's view has none.
    r.Static<ui::Screen>().crosshairWithoutController = !WorldState::IsDedicatedServer(r);
}

namespace {

// A model in the hand for every item that names one and has no template of its own yet: a
// renderer, and the muzzle that the firearms' shots start from.
void RegisterHandModels(Runtime& r) {
    // The first item that names a template decides its model; later items with the same name reuse
    // it. A repeated registration also leaves existing hand templates as they are.
    for (const voxel::ItemDefinition& item : voxel::ContentCatalogue::Of(r).items()) {
        const std::string& name = item.handModelTemplate;
        if (name.empty() || r.templates().Has(name)) continue;
        const bool pistol = item.GetString("weaponType") == "Pistol";
        // A search that may only match at position 0 is a starts-with test, so it covers both
        // "Musket" and "MusketBlade".
        const bool musket = item.GetString("weaponType").rfind("Musket", 0) == 0;
        // The block in hand is a plain cube that takes the icon of whatever block is held.
        const std::string modelName = item.name == "HandVoxel" ? "BlockInHand" : item.name;
        // The captures are copies because the builder runs long after this loop has moved on. The
        // model itself is loaded only when the template is first built. A pistol's muzzle sits
        // 0.25 ahead of the hand object, a musket's 0.9.
        r.templates().Register(name, [pistol, musket, modelName](GameObject& o) {
            o.AddComponent<Renderer>().model = Model(o.runtime(), modelName);
            if (pistol || musket) Child(o, pistol ? "PistolTip" : "MusketTip", {0, 0.05f, pistol ? 0.25f : 0.9f});
        });
    }
}

// The arrow lying on the drawn bow, from the arrow's own model.
void RegisterArrowDisplay(Runtime& r) {
    // The same key gives BuildPlayer the name it stores in ArrowDisplay, so the template and its
    // user agree. Without the key nothing is registered.
    const std::string name = Get<std::string>(Tunables(r).player, "arrowDisplay", "");
    if (name.empty() || r.templates().Has(name)) return;
    r.templates().Register(name, [](GameObject& o) { o.AddComponent<Renderer>().model = Model(o.runtime(), "Arrow"); });
}

// What a server and its clients must agree on beside the templates: the game's own messages and
// the networked class of the scene's world object. Declared once per runtime.
void DeclareProtocol(Runtime& runtime) {
    struct Declared {
        bool done = false;
    };
    bool& done = runtime.Static<Declared>().done;
    if (done) return;
    done = true;
    net::NetworkProtocol& protocol = net::NetworkProtocol::Of(runtime);
    protocol.AddMessage<AuthRequestMessage>();
    protocol.AddMessage<AuthResponseMessage>();
    protocol.AddMessage<CustomNetworkManager::CharacterSelectionMessage>();
    protocol.AddMessage<WorldChoiceMessage>();
    protocol.AddClass<WorldState>("WorldState");
}

}  // namespace

void RegisterGameContent(Runtime& runtime, const GameContentSettings& settings) {
    DeclareProtocol(runtime);
    Tunables(runtime).settings = settings;
    runtime.scenes().RegisterScene(SceneKeyword::GAME, BuildGameScene);
    runtime.templates().Register(GameTemplates::PLAYER, BuildPlayer, GameTemplates::PLAYER_ASSET_ID);
    runtime.templates().Register(GameTemplates::NETWORK_MANAGER, BuildNetworkManager);
    RegisterHandModels(runtime);
    RegisterArrowDisplay(runtime);
    RegisterObjectTemplates(runtime);
    RegisterCreatureTemplates(runtime);
    RegisterInventorySlotTemplate(runtime);
}

// Opens the model cache of this runtime to the object templates, so a model used by both is read
// once.
std::shared_ptr<const BoxModel> GameModel(Runtime& runtime, const std::string& name) { return Model(runtime, name); }

std::optional<voxel::WorldDefinition> LastGameWorld(Runtime& runtime) {
    const json& w = Tunables(runtime).world;
    const voxel::ContentCatalogue& content = voxel::ContentCatalogue::Of(runtime);
    std::vector<const voxel::WorldDefinition*> listed;
    if (auto it = w.find("worlds"); it != w.end() && it->is_array())
        for (const auto& name : *it)
            if (const voxel::WorldDefinition* def = name.is_string() ? content.World(name.get<std::string>()) : nullptr)
                listed.push_back(def);
    if (listed.empty() && !content.worlds().empty()) listed.push_back(&content.worlds().front());
    if (listed.empty()) return std::nullopt;
    const Preferences& prefs = runtime.prefs();
    const int index = prefs.GetInt(RandomWorld::ID_LAST_GAME, 0);
    voxel::WorldDefinition def = *listed[index >= 0 && index < static_cast<int>(listed.size()) ? index : 0];
    if (prefs.HasKey(RandomWorld::SEED_LAST_GAME)) def.seed = prefs.GetInt(RandomWorld::SEED_LAST_GAME);
    return def;
}

std::vector<std::string> CharacterNames(Runtime& runtime) {
    const json& p = Tunables(runtime).player;
    std::vector<std::string> names;
    if (auto it = p.find("characters"); it != p.end() && it->is_array())
        for (const auto& n : *it)
            if (n.is_string() && GameModel(runtime, n.get<std::string>())) names.push_back(n.get<std::string>());
    if (names.empty()) names.push_back(Get<std::string>(p, "model", "Pirate"));
    return names;
}

nlohmann::json ReadGameJson(Runtime& runtime, const std::string& file) { return ReadJson(runtime, file); }

float ObjectViewDistance(Runtime& runtime) {
    const ContentDoc w{Tunables(runtime).world, "world.json", runtime.log()};
    const int chunks =
        JsonInt(w.doc, "visibleChunkDistance", voxel::VoxelWorldSettings{}.visibleChunkDistance, w.file, w.log);
    const float fallback = static_cast<float>(chunks + 1) * static_cast<float>(voxel::CHUNK_SIZE);
    const float metres = Get(w, "objectViewDistance", fallback);
    return metres > 0 ? metres : fallback;
}

GameObject& AddHostStartUp(Runtime& runtime, const ProgramOptions& options) {
    HeadlessSession::StoreWorldOptions(runtime, options);
    RandomWorld::ContinueOrStartNewGame(runtime);
    GameObject& go = runtime.scenes().Active().CreateObject("GameMain");
    go.BeginBuild();
    auto& main = go.AddComponent<GameMain>();
    main._networkManager = GameTemplates::NETWORK_MANAGER;
    main.createNetworkManager = [options](GameMain& driver) {
        Runtime& r = driver.runtime();
        CustomNetworkManager* manager = CustomNetworkManager::Create(r, driver._networkManager);
        if (manager) manager->UseProgramOptions(options);
    };
    main.hostGame = [options](GameMain& driver) {
        Runtime& r = driver.runtime();
        auto* manager = dynamic_cast<CustomNetworkManager*>(net::NetworkManager::Of(r));
        if (!manager) {
            r.log().Error("No network manager to host a game with");
        } else if (!manager->HostGame()) {
            r.log().Error("The game could not be hosted");
            // A window shows it in the lobby, where the player stays.
            LobbyNotice::Of(r).Post(Localization::Of(r).Format("notice_host_failed", manager->lastStartError()));
        } else {
            r.log().Info("{}", HeadlessSession::JoinLine(r, "Hosting", options.bindAddress, !options.password.empty()));
        }
    };
    go.EndBuild();
    return go;
}

}  // namespace qs::game
