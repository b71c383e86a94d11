// The templates of what lies and flies in the world, made from our own box models: the block
// item, every item's world template, the flying arrow and the lying one, the bomb, and the blood
// and muzzle-flash effects. Every networked one has a stable asset id, so peers spawn the same.
#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/box_model.h"
#include "engine/render/renderer.h"
#include "engine/runtime.h"
#include "game/objects/bomb_exploder.h"
#include "game/objects/network_arrow.h"
#include "game/objects/network_effect.h"
#include "game/objects/network_item.h"
#include "game/scenes/game_content.h"
#include "net/network_transform.h"
#include "net/replicated_object.h"
#include "voxel/content_catalogue.h"

#include <algorithm>
#include <map>

namespace qs::game {
namespace {

constexpr float BLOCK_ITEM_SIZE = 0.25f;  // metres: edge of a dropped block
constexpr float PICKUP_RADIUS = 0.75f;    // metres: reach of the pickup zone
constexpr float MIN_COLLIDER_EDGE = 0.1f;  // metres: no body is thinner than this, so it rests on voxels
constexpr std::uint32_t FNV_OFFSET = 2166136261u, FNV_PRIME = 16777619u;

std::uint32_t ItemAssetId(const std::string& templateName) {
    std::uint32_t h = FNV_OFFSET;
    for (unsigned char c : templateName) h = (h ^ c) * FNV_PRIME;
    return GameTemplates::ITEM_ASSET_ID_BASE | ((h ^ (h >> 16)) & 0xFFFFu);
}

struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 size{BLOCK_ITEM_SIZE};
};

// The box around a model's unboned boxes (items have no bones), no edge thinner than the minimum.
Bounds BoundsOf(const BoxModel* model) {
    Bounds b;
    if (!model || model->boxes.empty()) return b;
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const ModelBox& box : model->boxes) {
        lo = glm::min(lo, box.center - box.size * 0.5f);
        hi = glm::max(hi, box.center + box.size * 0.5f);
    }
    b.center = (lo + hi) * 0.5f;
    b.size = glm::max(hi - lo, glm::vec3(MIN_COLLIDER_EDGE));
    return b;
}

std::shared_ptr<const BoxModel> BlockModel() {
    auto model = std::make_shared<BoxModel>();
    model->name = "DroppedVoxel";
    ModelBox box;
    box.size = glm::vec3(BLOCK_ITEM_SIZE);
    model->boxes.push_back(box);
    return model;
}

// A dropped item: drawn, falling on the server, with a solid box, the pickup zone (closed until
// the item opens it) and its pose sent by the server.
NetworkItem& BuildDroppedItem(GameObject& o, std::shared_ptr<const BoxModel> model, const voxel::ItemDefinition* item,
                              int layer = GameTemplates::ITEM_LAYER) {
    o.SetLayer(layer);
    SeenNearby(o.AddComponent<net::ReplicatedObject>());
    const Bounds bounds = BoundsOf(model.get());
    o.AddComponent<Renderer>().model = std::move(model);
    auto& body = o.AddComponent<Rigidbody>();
    body.mass = 0.5f;
    body.drag = 0.5f;
    body.angularDrag = 2;
    body.friction = 0.8f;
    auto& solid = o.AddComponent<BoxCollider>();
    solid.center = bounds.center;
    solid.size = bounds.size;
    // The zone has a layer of its own: the item's body passes players (its layer ignores theirs),
    // but the zone must meet a player's whole body, which reaches the ground where the item lies.
    GameObject& zoneObject = o.scene().CreateObject("PickupZone", &o.transform());
    zoneObject.SetLayer(GameTemplates::PICKUP_ZONE_LAYER);
    auto& zone = zoneObject.AddComponent<SphereCollider>();
    zone.isTrigger = true;
    zone.radius = PICKUP_RADIUS;
    zone.SetEnabled(false);
    auto& dropped = o.AddComponent<NetworkItem>();
    dropped.itemDefinition = item;
    auto& sync = o.AddComponent<net::NetworkTransform>();
    sync.authority = net::TransformAuthority::Server;
    return dropped;
}

void BuildBomb(GameObject& o, const voxel::ItemDefinition* item) {
    Runtime& r = o.runtime();
    BuildDroppedItem(o, GameModel(r, "Bomb"), item, 0);
    GameObject& sparks = o.scene().CreateObject("Sparks", &o.transform());
    sparks.transform().SetLocalPosition({0, 0.2f, 0});
    auto sparkModel = std::make_shared<BoxModel>();
    ModelBox spark;
    spark.size = glm::vec3(0.05f);
    spark.color = {1, 0.7f, 0.1f, 1};
    sparkModel->boxes.push_back(spark);
    sparks.AddComponent<Renderer>().model = sparkModel;
    auto& bomb = o.AddComponent<BombExploder>();
    bomb.sparks = &sparks;
    bomb.explosionSound = MakeClip("explosion");
}

void BuildArrow(GameObject& o) {
    Runtime& r = o.runtime();
    SeenNearby(o.AddComponent<net::ReplicatedObject>());
    auto model = GameModel(r, "Arrow");
    const Bounds bounds = BoundsOf(model.get());
    o.AddComponent<Renderer>().model = model;
    auto& collider = o.AddComponent<BoxCollider>();
    collider.center = bounds.center;
    collider.size = bounds.size;
    collider.SetEnabled(false);  // the arrow switches it on when it flies on the server
    auto& arrow = o.AddComponent<NetworkArrow>();
    arrow.ArrowPickup = GameTemplates::ARROW_PICKUP;
    arrow.BloodParticles = GameTemplates::BLOOD_PARTICLES;
    auto& sync = o.AddComponent<net::NetworkTransform>();
    sync.authority = net::TransformAuthority::Server;
}

void BuildArrowPickup(GameObject& o) {
    Runtime& r = o.runtime();
    BuildDroppedItem(o, GameModel(r, "Arrow"), voxel::ContentCatalogue::Of(r).Item("Arrow"));
    // It stays stuck where it struck.
    o.GetComponent<Rigidbody>()->isKinematic = true;
    o.AddComponent<AudioSource>().clip = MakeClip("hit");
}

void BuildEffect(GameObject& o, const ParticleBurst& burst, float lifetime) {
    SeenNearby(o.AddComponent<net::ReplicatedObject>());
    auto& effect = o.AddComponent<NetworkEffect>();
    effect.burst = burst;
    effect.lifetime = lifetime;
}

Gradient Fade(Color from, Color to) { return Gradient{{GradientKey{0, from}, GradientKey{1, to}}}; }

}  // namespace

void SeenNearby(net::ReplicatedObject& networked) {
    networked.observers = {net::ObserverRule::Distance, ObjectViewDistance(networked.runtime()), OBJECT_VIEW_HYSTERESIS};
}

void RegisterObjectTemplates(Runtime& runtime) {
    TemplateRegistry& templates = runtime.templates();
    PhysicsWorld& physics = PhysicsWorld::Of(runtime);
    physics.IgnoreLayerCollision(GameTemplates::ITEM_LAYER, 0);
    for (int other : {GameTemplates::PICKUP_ZONE_LAYER, GameTemplates::ITEM_LAYER})
        physics.IgnoreLayerCollision(GameTemplates::PICKUP_ZONE_LAYER, other);

    templates.Register(
        GameTemplates::DROPPED_VOXEL, [](GameObject& o) { BuildDroppedItem(o, BlockModel(), nullptr); },
        GameTemplates::DROPPED_VOXEL_ASSET_ID);
    templates.Register(GameTemplates::ARROW, BuildArrow, GameTemplates::ARROW_ASSET_ID);
    templates.Register(GameTemplates::ARROW_PICKUP, BuildArrowPickup, GameTemplates::ARROW_PICKUP_ASSET_ID);

    ParticleBurst blood;
    blood.style = 0;
    blood.count = 12;
    blood.strength = 2;
    blood.colors = Fade({0.8f, 0, 0, 1}, {0.4f, 0, 0, 1});
    templates.Register(
        GameTemplates::BLOOD_PARTICLES, [blood](GameObject& o) { BuildEffect(o, blood, 2); },
        GameTemplates::BLOOD_PARTICLES_ASSET_ID);
    ParticleBurst flash;
    flash.style = 1;  // the bright flash that hangs in the air
    flash.count = 8;
    flash.strength = 1;
    flash.colors = Fade({1, 0.95f, 0.6f, 1}, {1, 0.5f, 0.1f, 1});
    // The shooter removes its flash.
    templates.Register(
        GameTemplates::MUZZLE_FLASH, [flash](GameObject& o) { BuildEffect(o, flash, 0); },
        GameTemplates::MUZZLE_FLASH_ASSET_ID);

    // Every item's world template, each from the item's own model.
    std::map<std::uint32_t, std::string> ids;
    for (const voxel::ItemDefinition& item : voxel::ContentCatalogue::Of(runtime).items()) {
        const std::string& name = item.worldTemplate;
        if (name.empty() || item.category == voxel::ItemCategory::Voxel) continue;
        const std::uint32_t id = ItemAssetId(name);
        if (auto [it, fresh] = ids.emplace(id, name); !fresh && it->second != name) {
            runtime.log().Error("Item templates {} and {} share the asset id {:#x}; {} is left out", it->second, name, id,
                                name);
            continue;
        }
        const voxel::ItemDefinition* def = &item;
        const bool bomb = item.GetString("weaponType") == "Bomb";
        templates.Register(
            name,
            [def, bomb](GameObject& o) {
                if (bomb) BuildBomb(o, def);
                else BuildDroppedItem(o, GameModel(o.runtime(), def->name), def);
            },
            id);
    }
}

}  // namespace qs::game
