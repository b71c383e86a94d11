// The creature kinds and the chest, made from our own box models: a rendered (and on humanoids
// boned) body, trigger hit boxes with their multipliers, a solid body for the dead to rest on, a
// kinematic physics body, the shared creature animator, a networked animator and a pose sent by
// the server, an audio source, a navigation agent for walkers, and the kind's own component with
// its tunables from assets/game/creatures.json. Each has a stable asset id, so peers spawn alike.
#include "game/scenes/creature_templates.h"

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation_system.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "engine/runtime.h"
#include "game/creatures/network_cannibal.h"
#include "game/creatures/network_crab.h"
#include "game/creatures/network_gator.h"
#include "game/creatures/network_panther.h"
#include "game/creatures/network_parrot.h"
#include "game/creatures/network_pig.h"
#include "game/creatures/network_piranha.h"
#include "game/creatures/network_skeleton.h"
#include "game/objects/chest_populator.h"
#include "game/objects/network_chest.h"
#include "game/objects/network_item.h"
#include "game/scenes/content_values.h"
#include "game/scenes/game_content.h"
#include "game/world/network_damage_taker.h"
#include "game/world/server_prefab_spawner.h"
#include "game/world/server_repeating_spawner.h"
#include "game/world/world_state.h"
#include "net/network_animator.h"
#include "net/network_transform.h"
#include "net/replicated_object.h"
#include "voxel/content_catalogue.h"
#include "voxel/voxel_world.h"
#include "voxel/voxel_world_object.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>

namespace qs::game {
namespace {

using nlohmann::json;
constexpr const char* FILE_NAME = "creatures.json";

struct CreatureContent {
    json file;
    std::shared_ptr<const AnimatorController> creatureAnimator, chestAnimator;
    float viewRadius = 0;
    bool loaded = false;
};

CreatureContent& Content(Runtime& r) {
    auto& c = r.Static<CreatureContent>();
    if (c.loaded) return c;
    c.loaded = true;
    c.file = ReadGameJson(r, FILE_NAME);
    // By default the items' distance (a chunk beyond the terrain a client keeps), so a creature and
    // the loot it drops come into view together.
    const float items = ObjectViewDistance(r);
    c.viewRadius = Get(ContentDoc{c.file, FILE_NAME, r.log()}, "viewRadius", items);
    if (c.viewRadius <= 0) {
        r.log().Error("{}: \"viewRadius\" must be above 0, not {}; {} metres are used", FILE_NAME, c.viewRadius, items);
        c.viewRadius = items;
    }
    auto load = [&](const char* name) {
        std::string error;
        auto controller = AnimatorController::Load((std::filesystem::path(r.assetsDir()) / "game" / name).string(), error);
        if (!controller) r.log().Error("Animator {} not loaded: {}", name, error);
        return controller;
    };
    c.creatureAnimator = load("creature_animator.json");
    c.chestAnimator = load("chest_animator.json");
    return c;
}

AudioClipRef Clip(const json& j, const char* key) {
    const std::string name = Get<std::string>(j, key, "");
    return name.empty() ? AudioClipRef() : MakeClip(name);
}

const voxel::BiomeDefinition* BiomeOf(Runtime& r, const json& j, const char* key, const std::string& where) {
    const std::string name = Get<std::string>(j, key, "");
    if (name.empty()) return nullptr;
    const voxel::BiomeDefinition* biome = voxel::ContentCatalogue::Of(r).Biome(name);
    if (!biome) r.log().Warning("{}: unknown biome '{}'", where, name);
    return biome;
}

std::vector<const voxel::BiomeDefinition*> Biomes(Runtime& r, const json& j, const char* key, const std::string& where) {
    std::vector<const voxel::BiomeDefinition*> out;
    auto it = j.find(key);
    if (it == j.end() || !it->is_array()) return out;
    for (const json& name : *it) {
        const voxel::BiomeDefinition* biome = name.is_string() ? voxel::ContentCatalogue::Of(r).Biome(name.get<std::string>()) : nullptr;
        if (biome) out.push_back(biome);
        else r.log().Warning("{}: unknown biome {}", where, name.dump());
    }
    return out;
}

std::vector<std::string> Strings(const json& j, const char* key) {
    std::vector<std::string> out;
    auto it = j.find(key);
    if (it == j.end() || !it->is_array()) return out;
    for (const json& e : *it)
        if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
}

// A loot table from content: rows naming an unknown item, or one the world cannot drop (no
// world template and not a block), are left out with a line saying so.
std::vector<Loot> LootTable(Runtime& r, const ContentDoc& j, const std::string& where) {
    std::vector<Loot> table;
    auto it = j.doc.find("loot");
    if (it == j.doc.end() || !it->is_array()) return table;
    const voxel::ContentCatalogue& content = voxel::ContentCatalogue::Of(r);
    for (const json& element : *it) {
        if (!element.is_object()) continue;
        const ContentDoc row = j.Of(element);
        const std::string name = Get<std::string>(row, "item", "");
        const voxel::ItemDefinition* item = content.Item(name);
        if (!item) item = content.Item(voxel::ItemCategory::Voxel, name);  // a block, by its voxel's name
        if (!item) {
            r.log().Error("{}: loot names an unknown item '{}'; the row is left out", where, name);
            continue;
        }
        if (item->category != voxel::ItemCategory::Voxel && item->worldTemplate.empty()) {
            r.log().Error("{}: loot item {} has no world template to drop as; the row is left out", where, name);
            continue;
        }
        Loot loot;
        loot.item = item;
        loot.probability = Get(row, "probability", 0.0f);
        loot.minAmount = Get(row, "minAmount", 1);
        loot.maxAmount = Get(row, "maxAmount", loot.minAmount);
        table.push_back(loot);
    }
    SanitizeLoot(table);
    return table;
}

GameObject& Child(GameObject& parent, const char* name, glm::vec3 at = {0, 0, 0}) {
    GameObject& c = parent.scene().CreateObject(name, &parent.transform());
    c.transform().SetLocalPosition(at);
    return c;
}

NetworkDamageTaker& HitBox(GameObject& o, const char* name, const ContentDoc& box, glm::vec3 center, glm::vec3 size) {
    GameObject& zone = Child(o, name, GetVec3(box, "center", center));
    zone.SetLayer(CreatureTemplates::HIT_BOX_LAYER);
    auto& collider = zone.AddComponent<BoxCollider>();
    collider.size = glm::max(GetVec3(box, "size", size), glm::vec3(0.1f));
    collider.isTrigger = true;
    auto& taker = zone.AddComponent<NetworkDamageTaker>();
    taker.damageMultiplier = Get(box, "damageMultiplier", taker.damageMultiplier);
    return taker;
}

// Only the clients whose players are within creatures.json "viewRadius" get a creature or a chest:
// its spawn as it comes into view, its pose and calls while there, its removal as it leaves.
void SeenWithinViewRadius(net::ReplicatedObject& networked) {
    SeenNearby(networked);
    networked.observers.distance = Content(networked.runtime()).viewRadius;
}

// What every kind has; the kind's own component comes after it.
void BuildBody(GameObject& o, const ContentDoc& k) {
    Runtime& r = o.runtime();
    o.SetLayer(CreatureTemplates::BODY_LAYER);
    SeenWithinViewRadius(o.AddComponent<net::ReplicatedObject>());
    if (auto model = GameModel(r, Get<std::string>(k, "model", o.name()))) {
        auto& renderer = o.AddComponent<Renderer>();
        renderer.model = model;
        renderer.BuildBones();
    }
    const ContentDoc hit = k.Sub("hitBox");
    HitBox(o, "BodyHitBox", hit, {0, 0.5f, 0}, {0.8f, 1, 0.8f});
    if (k.doc.contains("headBox")) HitBox(o, "HeadHitBox", k.Sub("headBox"), {0, 1.6f, 0}, {0.4f, 0.4f, 0.4f});
    // The solid body sits inside the body's hit box, so a weapon's ray meets the hit box first.
    auto& solid = o.AddComponent<BoxCollider>();
    solid.center = GetVec3(hit, "center", {0, 0.5f, 0});
    solid.size = glm::max(GetVec3(hit, "size", {0.8f, 1, 0.8f}) - glm::vec3(0.1f), glm::vec3(0.1f));
    auto& body = o.AddComponent<Rigidbody>();
    body.isKinematic = true;
    body.mass = 20;
    body.friction = 0.8f;
    auto& animator = o.AddComponent<Animator>();
    if (auto controller = Content(r).creatureAnimator) animator.SetController(controller);
    auto& networkAnimator = o.AddComponent<net::NetworkAnimator>();
    networkAnimator.animator = &animator;
    auto& sync = o.AddComponent<net::NetworkTransform>();
    sync.authority = net::TransformAuthority::Server;
    sync.sendInterval = Get(ContentDoc{Content(r).file, FILE_NAME, r.log()}, "transformSendInterval", sync.sendInterval);
    auto& audio = o.AddComponent<AudioSource>();
    audio.spatialBlend = 1;
    auto& inWorld = o.AddComponent<voxel::VoxelWorldObject>();
    inWorld.chunkExtents = {0, 0, 0};  // only the chunk it stands in: creatures far from players keep nothing grown
    inWorld.boundsCenter = solid.center;
    inWorld.boundsHalfSize = solid.size * 0.5f;
}

// The tunables every kind reads; defaults are the fields' own.
void ReadMob(NetworkMob& mob, const ContentDoc& k, const std::string& where) {
    Runtime& r = mob.runtime();
    mob.updateInterval = std::max(0.05f, Get(k, "updateInterval", mob.updateInterval));
    mob.maxHealth = std::max(1, Get(k, "maxHealth", mob.maxHealth));
    mob.health = mob.maxHealth;
    mob.scoreByKill = Get(k, "scoreByKill", mob.scoreByKill);
    mob.scoreByHit = Get(k, "scoreByHit", mob.scoreByHit);
    mob.screenName = Get(k, "screenName", mob.screenName);
    mob.maxEngageDistance = Get(k, "maxEngageDistance", mob.maxEngageDistance);
    mob.maxMeleeDamageDistance = Get(k, "maxMeleeDamageDistance", mob.maxMeleeDamageDistance);
    mob.maxEngageMeleeDistance = Get(k, "maxEngageMeleeDistance", mob.maxEngageMeleeDistance);
    mob.usesNavMesh = Get(k, "usesNavMesh", mob.usesNavMesh);
    mob.navigationHeight = std::clamp(Get(k, "navigationHeight", mob.navigationHeight), 1, 4);
    mob.userTag = Get(k, "userTag", mob.userTag);
    mob.loot = LootTable(r, k, where);
    mob.hitSoundEffect = Clip(k, "hitSound");
    mob.deathSoundEffect = Clip(k, "deathSound");
    if (mob.usesNavMesh) {
        // Switched on by the creature once its chunk can be walked.
        auto& agent = mob.gameObject().AddComponent<NavAgent>();
        agent.height = mob.navigationHeight;
        agent.SetEnabled(false);
    }
}

void BuildHumanoid(NetworkArmedHumanoid& h, const ContentDoc& k, const std::string& where) {
    Runtime& r = h.runtime();
    GameObject& o = h.gameObject();
    Transform* hand = o.transform().FindDeep("Biped R Hand");
    if (!hand) hand = &Child(o, "Biped R Hand", {0.35f, 1.0f, 0.25f}).transform();
    GameObject& bow = Child(hand->gameObject(), "Bow");
    if (auto bowModel = GameModel(r, "Bow")) bow.AddComponent<Renderer>().model = bowModel;
    const voxel::ContentCatalogue& content = voxel::ContentCatalogue::Of(r);
    for (const std::string& name : Strings(k, "allowedMeleeWeapons")) {
        if (const voxel::ItemDefinition* item = content.Item(name)) h.allowedMeleeWeapons.push_back(item);
        else r.log().Warning("{}: unknown melee weapon '{}'", where, name);
    }
    if (const std::string ranged = Get<std::string>(k, "rangedWeapon", ""); !ranged.empty()) h.rangedWeapon = content.Item(ranged);
    h.meleeBluntDamage = Get(k, "meleeBluntDamage", h.meleeBluntDamage);
    h.meleeAttackDelay = Get(k, "meleeAttackDelay", h.meleeAttackDelay);
    h.Arrow = GameTemplates::ARROW;
    h.ArrowDisplay = Get<std::string>(k, "arrowDisplay", "ArrowDisplay");
    h.sightLayerMask = static_cast<int>(LayerBit(GameTemplates::HIT_BOX_LAYER));
}

template <class Predator>
void BuildPredator(Predator& p, const ContentDoc& k, const std::string& where) {
    Runtime& r = p.runtime();
    p.huntBiome = BiomeOf(r, k, "huntBiome", where);
    p.damage = Get(k, "damage", p.damage);
    p.attackDelay = Get(k, "attackDelay", p.attackDelay);
    p.attackSoundEffect = Clip(k, "attackSound");
}

using KindBuilder = std::function<NetworkMob&(GameObject&, const ContentDoc&, const std::string&)>;

struct Kind {
    const char* name;
    KindBuilder add;
};

template <class T>
T& AddKind(GameObject& o) {
    return o.AddComponent<T>();
}

const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {CreatureTemplates::CANNIBAL, [](GameObject& o, const ContentDoc& k, const std::string& w) -> NetworkMob& {
             auto& c = AddKind<NetworkCannibal>(o);
             BuildHumanoid(c, k, w);
             return c;
         }},
        {CreatureTemplates::SKELETON, [](GameObject& o, const ContentDoc& k, const std::string& w) -> NetworkMob& {
             auto& s = AddKind<NetworkSkeleton>(o);
             BuildHumanoid(s, k, w);
             return s;
         }},
        {CreatureTemplates::ALLIGATOR, [](GameObject& o, const ContentDoc& k, const std::string& w) -> NetworkMob& {
             auto& g = AddKind<NetworkGator>(o);
             BuildPredator(g, k, w);
             return g;
         }},
        {CreatureTemplates::PANTHER, [](GameObject& o, const ContentDoc& k, const std::string& w) -> NetworkMob& {
             auto& p = AddKind<NetworkPanther>(o);
             BuildPredator(p, k, w);
             p.playerDistanceSensitivity = Get(k, "playerDistanceSensitivity", p.playerDistanceSensitivity);
             return p;
         }},
        {CreatureTemplates::CRAB, [](GameObject& o, const ContentDoc& k, const std::string&) -> NetworkMob& {
             auto& c = AddKind<NetworkCrab>(o);
             c.damage = Get(k, "damage", c.damage);
             c.attackDelay = Get(k, "attackDelay", c.attackDelay);
             c.attackSoundEffect = Clip(k, "attackSound");
             return c;
         }},
        {CreatureTemplates::PIRANHA, [](GameObject& o, const ContentDoc& k, const std::string&) -> NetworkMob& {
             auto& p = AddKind<NetworkPiranha>(o);
             p.speed = Get(k, "speed", p.speed);
             p.steerSpeed = Get(k, "steerSpeed", p.steerSpeed);
             p.damage = Get(k, "damage", p.damage);
             p.attackDelay = Get(k, "attackDelay", p.attackDelay);
             p.attackSoundEffect = Clip(k, "attackSound");
             return p;
         }},
        {CreatureTemplates::PIG, [](GameObject& o, const ContentDoc& k, const std::string& w) -> NetworkMob& {
             auto& p = AddKind<NetworkPig>(o);
             p.huntBiome = BiomeOf(o.runtime(), k, "huntBiome", w);
             return p;
         }},
        {CreatureTemplates::PARROT, [](GameObject& o, const ContentDoc& k, const std::string&) -> NetworkMob& {
             auto& p = AddKind<NetworkParrot>(o);
             p.maxAltitude = Get(k, "maxAltitude", p.maxAltitude);
             p.flySpeed = Get(k, "flySpeed", p.flySpeed);
             p.ascendSpeed = Get(k, "ascendSpeed", p.ascendSpeed);
             p.steerSpeed = Get(k, "steerSpeed", p.steerSpeed);
             p.flyRadius = Get(k, "flyRadius", p.flyRadius);
             return p;
         }},
    };
    return kinds;
}

void BuildChest(GameObject& o) {
    Runtime& r = o.runtime();
    const ContentDoc c = ContentDoc{Content(r).file, FILE_NAME, r.log()}.Sub("chest");
    SeenWithinViewRadius(o.AddComponent<net::ReplicatedObject>());
    if (auto model = GameModel(r, Get<std::string>(c, "model", "Chest"))) {
        auto& renderer = o.AddComponent<Renderer>();
        renderer.model = model;
        renderer.BuildBones();
    }
    const glm::vec3 size = GetVec3(c, "size", {0.9f, 0.7f, 0.6f});
    auto& solid = o.AddComponent<BoxCollider>();
    solid.center = {0, size.y * 0.5f, 0};
    solid.size = size;
    // Walking into the chest opens it: the zone reaches a little past the solid box.
    auto& zone = o.AddComponent<BoxCollider>();
    zone.center = solid.center;
    zone.size = size + glm::vec3(Get(c, "reach", 0.6f) * 2);
    zone.isTrigger = true;
    auto& animator = o.AddComponent<Animator>();
    if (auto controller = Content(r).chestAnimator) animator.SetController(controller);
    auto& networkAnimator = o.AddComponent<net::NetworkAnimator>();
    networkAnimator.animator = &animator;
    auto& chest = o.AddComponent<NetworkChest>();
    chest.loot = LootTable(r, c, "chest");
    chest.openSound = Clip(c, "openSound");
    o.AddComponent<AudioSource>().spatialBlend = 1;
}

}  // namespace

void RegisterCreatureTemplates(Runtime& runtime) {
    PhysicsWorld& physics = PhysicsWorld::Of(runtime);
    using CreatureTemplates::BODY_LAYER;
    using CreatureTemplates::HIT_BOX_LAYER;
    for (int other : {0, GameTemplates::ITEM_LAYER, BODY_LAYER}) physics.IgnoreLayerCollision(BODY_LAYER, other);
    physics.IgnoreLayerCollision(HIT_BOX_LAYER, GameTemplates::ITEM_LAYER);
    physics.IgnoreLayerCollision(HIT_BOX_LAYER, GameTemplates::PICKUP_ZONE_LAYER);
    physics.IgnoreLayerCollision(BODY_LAYER, GameTemplates::PICKUP_ZONE_LAYER);
    physics.IgnoreLayerCollision(HIT_BOX_LAYER, HIT_BOX_LAYER);

    std::uint32_t id = CreatureTemplates::ASSET_ID_BASE;
    for (const Kind& kind : Kinds()) {
        const std::string name = kind.name;
        const KindBuilder add = kind.add;
        runtime.templates().Register(
            name,
            [name, add](GameObject& o) {
                const ContentDoc k =
                    ContentDoc{Content(o.runtime()).file, FILE_NAME, o.runtime().log()}.Sub("kinds").Sub(name.c_str());
                const std::string where = std::string(FILE_NAME) + " " + name;
                BuildBody(o, k);
                ReadMob(add(o, k, where), k, where);
            },
            ++id);
    }
    runtime.templates().Register(CreatureTemplates::CHEST, BuildChest, CreatureTemplates::CHEST_ASSET_ID);
}

void AddCreatureSpawners(GameObject& o, const nlohmann::json& world) {
    Runtime& r = o.runtime();
    const ContentDoc w{world, "world.json", r.log()};
    auto* state = o.GetComponent<WorldState>();
    if (!state) return;
    // The creatures' path searches share this budget: it keeps the navigation stage of a server
    // frame to about a millisecond however many creatures ask at once.
    const ContentDoc navigation = w.Sub("navigation");
    NavigationSettings& nav = NavigationSystem::Of(r).settings;
    nav.nodesPerFrame = std::max(1, Get(navigation, "cellsPerFrame", nav.nodesPerFrame));
    nav.maxNodes = std::max(1, Get(navigation, "cellsPerSearch", nav.maxNodes));
    const ContentDoc limits = w.Sub("creatureLimits");
    state->creatureLimits.perSpawner = Get(limits, "perSpawner", state->creatureLimits.perSpawner);
    state->creatureLimits.total = Get(limits, "total", state->creatureLimits.total);
    if (auto it = world.find("populators"); it != world.end() && it->is_array())
        for (const json& element : *it) {
            if (!element.is_object()) continue;
            const ContentDoc p = w.Of(element);
            auto& spawner = o.AddComponent<ServerPrefabSpawner>();
            spawner.Name = Get<std::string>(p, "name", "");
            const std::string where = "world.json populator " + spawner.Name;
            spawner.Seed = Get(p, "seed", spawner.Seed);
            spawner.SpawnProbability = Get(p, "spawnProbability", spawner.SpawnProbability);
            spawner.MinInstances = std::max(0, Get(p, "minInstances", spawner.MinInstances));
            spawner.MaxInstances = std::max(spawner.MinInstances, Get(p, "maxInstances", spawner.MaxInstances));
            spawner.AllowedBiomes = Biomes(r, p, "allowedBiomes", where);
            spawner.Prefabs = Strings(p, "prefabs");
            state->MobSpawners.emplace_back(&spawner);
        }
    if (auto it = world.find("periodicSpawners"); it != world.end() && it->is_array())
        for (const json& element : *it) {
            if (!element.is_object()) continue;
            const ContentDoc p = w.Of(element);
            auto& spawner = o.AddComponent<ServerRepeatingSpawner>();
            spawner.Name = Get<std::string>(p, "name", "");
            const std::string where = "world.json periodic spawner " + spawner.Name;
            spawner.spawnArea.center = GetVec3(p, "areaCenter", spawner.spawnArea.center);
            spawner.spawnArea.size = GetVec3(p, "areaSize", spawner.spawnArea.size);
            spawner.prefab = Strings(p, "prefabs");
            spawner.allowedBiomes = Biomes(r, p, "allowedBiomes", where);
            for (const std::string& name : Strings(p, "sacredVoxels")) {
                if (const voxel::VoxelDefinition* v = voxel::ContentCatalogue::Of(r).Voxel(name)) spawner.sacredVoxels.push_back(v);
                else r.log().Warning("{}: unknown voxel '{}'", where, name);
            }
            state->MobRepeatedSpawners.emplace_back(&spawner);
        }
    if (const ContentDoc c = w.Sub("chests"); !c.doc.empty()) {
        auto& chests = o.AddComponent<ChestPopulator>();
        chests.chestTemplate = Get<std::string>(c, "template", CreatureTemplates::CHEST);
        chests.probability = Get(c, "probability", chests.probability);
        chests.seed = Get(c, "seed", chests.seed);
        chests.allowedBiomes = Biomes(r, c, "allowedBiomes", "world.json chests");
    }
}

}  // namespace qs::game
