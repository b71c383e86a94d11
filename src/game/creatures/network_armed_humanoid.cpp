#include "game/creatures/network_armed_humanoid.h"

#include "engine/animation/animator.h"
#include "engine/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/runtime.h"
#include "game/objects/network_arrow.h"
#include "game/world/network_damage_taker.h"
#include "game/world/world_state.h"
#include "net/network_animator.h"
#include "net/network_server.h"
#include "net/server_guard.h"
#include "voxel/content_catalogue.h"
#include "voxel/voxel_world.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <array>
#include <cmath>

namespace qs::game {
namespace {

// One scratch buffer for every sight line: each test fills and reads it at once.
std::array<RaycastHit, NetworkArmedHumanoid::SIGHT_HITS>& SightHits() {
    static thread_local std::array<RaycastHit, NetworkArmedHumanoid::SIGHT_HITS> hits;
    return hits;
}

}  // namespace

// --- set-up, on every copy

void NetworkArmedHumanoid::InitMob() {
    NetworkMob::InitMob();
    if (!rightHand) rightHand = transform().FindDeep("Biped R Hand");
    if (!bowGameObject)
        if (Transform* bow = transform().FindDeep("Bow")) bowGameObject = &bow->gameObject();
    if (bowGameObject) bowGameObject->SetActive(false);
    Runtime& r = runtime();
    const voxel::ContentCatalogue& content = voxel::ContentCatalogue::Of(r);
    if (!rangedWeapon) rangedWeapon = content.Item("Bow");
    if (isServer() && !allowedMeleeWeapons.empty())
        meleeWeaponItem = allowedMeleeWeapons[static_cast<std::size_t>(r.random().Range(0, static_cast<int>(allowedMeleeWeapons.size())))];
    if (rightHand && !ArrowDisplay.empty() && r.templates().Has(ArrowDisplay)) {
        GameObject* display = r.templates().Instantiate(ArrowDisplay, gameObject().scene(), rightHand->position(),
                                                        rightHand->rotation(), rightHand);
        if (display) {
            display->transform().SetRotation(rightHand->rotation() *
                                             glm::angleAxis(glm::radians(ARROW_DISPLAY_TURN), glm::vec3(0, 1, 0)));
            display->SetActive(false);
            ArrowDirection = &display->transform();
            GameObject& pointer = gameObject().scene().CreateObject("ArrowPointer", ArrowDirection);
            pointer.transform().SetLocalPosition({0, 0, 0});
            ArrowDirTransform = &pointer.transform();
        }
    }
    if (isServer()) {
        SetHandItem(nullptr);
    } else {
        // A copy that comes late shows what the server's creature holds already.
        ShowItem(currentItemCategory.get(), currentItemName.get());
    }
}

void NetworkArmedHumanoid::RegisterAnimationEvents() {
    NetworkMob::RegisterAnimationEvents();
    AddAnimationEvent("LoadArrow", [this] {
        if (ArrowDirection) ArrowDirection->gameObject().SetActive(true);
    });
    AddAnimationEvent("AttackStartEvent", [this] {
        if (ArrowDirection) ArrowDirection->gameObject().SetActive(false);
        if (!SoundsPlayHere()) return;
        const voxel::ItemDefinition* used = voxel::ContentCatalogue::Of(runtime()).Item(currentItemName.get());
        if (used && !used->useSound.empty()) PlayOnce(MakeClip(used->useSound));
    });
}

// --- hand

void NetworkArmedHumanoid::HideHandObject() {
    if (GameObject* shown = currentItemGameObject.Get()) shown->SetActive(false);
    currentItemGameObject.Reset();
    if (ArrowDirection) ArrowDirection->gameObject().SetActive(false);
}

void NetworkArmedHumanoid::SetHandItem(const voxel::ItemDefinition* item) {
    Runtime& r = runtime();
    lastAttackTime = r.clock().time();  // a change of weapon restarts the shot delay
    HideHandObject();
    const AnimatorKey& weapon = AnimationKeyword::Get().Weapon;
    if (!item) {
        currentItem = nullptr;
        currentWeaponDamage = meleeBluntDamage;
        currentWeaponHitDelay = meleeAttackDelay;
        if (thisNetworkAnimator) thisNetworkAnimator->SetInteger(weapon.name, 0);
        currentItemName = std::string();
        currentItemCategory = voxel::ItemCategory::General;
        currentWeaponType = WeaponType::None;
        return;
    }
    currentItem = item;
    currentItemName = item->name;
    currentItemCategory = item->category;
    currentWeaponType = Weapon::GetWeaponType(item);
    currentWeaponDamage = item->GetInt("hitDamage", 1);
    currentWeaponHitDelay = item->GetFloat("hitDelay", 1);
    if (thisNetworkAnimator)
        thisNetworkAnimator->SetInteger(weapon.name, static_cast<std::int32_t>(Weapon::GetWeaponAnimationId(currentWeaponType)));
    ShowHandGameObject();
    SendRpc(&NetworkArmedHumanoid::RpcShowWeapon, static_cast<std::int32_t>(item->category), item->name);
}

void NetworkArmedHumanoid::ShowHandGameObject() {
    if (WeaponTypeExtensions::IsBow(currentWeaponType)) {
        if (bowGameObject) {
            bowGameObject->SetActive(true);
            currentItemGameObject = bowGameObject;
        }
        if (ArrowDirection) ArrowDirection->gameObject().SetActive(true);
        return;
    }
    if (!currentItem || !rightHand) return;
    Handle<GameObject>& cached = weaponsGameObjects[currentItem->name];
    if (!cached) {
        Runtime& r = runtime();
        const std::string& model = currentItem->handModelTemplate;
        if (model.empty() || !r.templates().Has(model)) return;
        GameObject* made = r.templates().Instantiate(model, gameObject().scene(), rightHand->position(), rightHand->rotation(), rightHand);
        if (!made) return;
        made->transform().SetLocalPosition({0, 0, 0});
        made->transform().SetLocalRotation({1, 0, 0, 0});
        cached = made;
    }
    cached->SetActive(true);
    currentItemGameObject = cached;
}

void NetworkArmedHumanoid::ShowItem(voxel::ItemCategory category, const std::string& name) {
    HideHandObject();
    currentItem = name.empty() ? nullptr : voxel::ContentCatalogue::Of(runtime()).Item(category, name);
    currentWeaponType = Weapon::GetWeaponType(currentItem);
    if (currentItem) ShowHandGameObject();
}

void NetworkArmedHumanoid::RpcShowWeapon(std::int32_t itemCategory, std::string itemObjName) {
    // On a host the server side shows it already.
    if (isServer()) return;
    ShowItem(static_cast<voxel::ItemCategory>(itemCategory), itemObjName);
}

const net::RemoteCallTable* NetworkArmedHumanoid::RemoteCalls() const {
    static const net::RemoteCallTable table =
        net::RemoteCallTable::For<NetworkArmedHumanoid>(NetworkMob::RemoteCalls())
            .ClientRpc("RpcShowWeapon", &NetworkArmedHumanoid::RpcShowWeapon, net::Arg("itemCategory"),
                       net::Arg("itemObjName", net::MaxLength(64)));
    return &table;
}

// --- senses

void NetworkArmedHumanoid::CheckSwimming() {
    const glm::vec3 at = transform().position();
    if (glm::length(at - lastSwimPosition) < SWIM_CHECK_STEP || !env) return;
    lastSwimPosition = at;
    const bool water = env->IsWaterAt(glm::dvec3(at) + glm::dvec3(-env->pivotOffset.x, 0.1, -env->pivotOffset.z));
    if (water == isSwimming) return;
    isSwimming = water;
    if (thisNetworkAnimator) thisNetworkAnimator->SetBool(AnimationKeyword::Get().Swimming.name, water);
}

bool NetworkArmedHumanoid::PlayerInLOS(IPlayer& player, float maxDistance) {
    const glm::vec3 eye = transform().position() + glm::vec3(0, EYE_HEIGHT, 0);
    const glm::vec3 to = player.GetTransform().position() + glm::vec3(0, TARGET_RAISE, 0) - eye;
    const float length = glm::length(to);
    if (!(length > 1e-4f)) return true;
    const glm::vec3 direction = to / length;
    const float cosine = glm::dot(direction, transform().forward());
    if (cosine < std::cos(glm::radians(SIGHT_ANGLE))) return false;
    PhysicsWorld& physics = PhysicsWorld::Of(runtime());
    auto& hits = SightHits();
    // Terrain between the eye and the player hides the player (whatever bodies stand in between).
    QueryOptions ground;
    ground.layerMask = LayerBit(physics.settings.voxelLayer);
    ground.ignoreRoot = &transform();
    const int crossed = physics.RaycastAll(eye, direction, std::min(length, maxDistance), hits, ground);
    for (int i = 0; i < crossed; ++i)
        if (hits[static_cast<std::size_t>(i)].voxel) return false;
    QueryOptions options;
    options.layerMask = static_cast<LayerMask>(sightLayerMask);
    options.triggers = QueryTriggerInteraction::Collide;
    options.hitVoxels = false;
    options.ignoreRoot = &transform();
    const int count = physics.SphereCastAll(eye, SIGHT_RADIUS, direction, maxDistance, hits, options);
    const Transform* body = &player.GetTransform();
    for (int i = 0; i < count; ++i) {
        Collider* c = hits[static_cast<std::size_t>(i)].collider;
        auto* zone = c ? c->GetComponent<NetworkDamageTaker>() : nullptr;
        ILivingEntity* entity = zone ? zone->entity() : nullptr;
        if (entity && &entity->GetTransform() == body) return true;
    }
    return false;
}

// --- the state machine

glm::vec3 NetworkArmedHumanoid::TargetPoint() const {
    ILivingEntity* t = target.Get();
    return t ? t->GetTransform().position() + glm::vec3(0, TARGET_RAISE, 0) : transform().position();
}

void NetworkArmedHumanoid::ManageState() {
    CheckSwimming();
    WorldState* world = WorldState::Instance(runtime());
    switch (mobState) {
    case MobState::Idle: {
        IPlayer* nearest = NearestPlayer();
        if (nearest && SquaredDistanceTo(nearest->GetTransform().position()) < NEAR_ENGAGE * NEAR_ENGAGE) {
            target.Set(nearest);
            SwitchState(MobState::EngagingPlayerMelee);
            return;
        }
        if (!world) return;
        for (IPlayer* p : world->Players()) {
            if (!PlayerInLOS(*p, maxEngageDistance)) continue;
            target.Set(p);
            const bool far = SquaredDistanceTo(TargetPoint()) > maxEngageMeleeDistance * maxEngageMeleeDistance;
            SwitchState(far ? MobState::EngagingPlayerRange : MobState::EngagingPlayerMelee);
            return;
        }
        return;
    }
    case MobState::EngagingPlayerMelee: EngageMelee(); return;
    case MobState::EngagingPlayerRange: EngageRange(); return;
    case MobState::ReturnToStartPosition:
        if (SquaredDistanceTo(initialPosition) > HOME_DISTANCE * HOME_DISTANCE) MoveTo(initialPosition);
        else SwitchState(MobState::Idle);
        return;
    default: return;
    }
}

bool NetworkArmedHumanoid::TargetStillEngaged(glm::vec3& point, float& d2) {
    // A target that left the game leaves nothing to fight: home again rather than stand forever.
    if (!targetIsValid()) {
        SwitchState(MobState::ReturnToStartPosition);
        return false;
    }
    point = TargetPoint();
    d2 = SquaredDistanceTo(point);
    if (d2 > maxEngageDistance * maxEngageDistance || !target.Get()->isAlive()) {
        SwitchState(MobState::ReturnToStartPosition);
        return false;
    }
    return true;
}

void NetworkArmedHumanoid::EngageMelee() {
    glm::vec3 point;
    float d2;
    if (!TargetStillEngaged(point, d2)) return;
    // A swimmer cannot shoot: it closes in from any distance, where switching to range and back
    // again would leave it treading water on the spot.
    if (d2 > maxEngageMeleeDistance * maxEngageMeleeDistance && !isSwimming) {
        SwitchState(MobState::EngagingPlayerRange);
        return;
    }
    if (meleeWeaponItem && currentItem != meleeWeaponItem) SetHandItem(meleeWeaponItem);
    if (d2 < STRIKE_REACH_SQUARED) {
        if (StrikesNow()) Strike();
        return;
    }
    SetAnimatorSpeed(1);
    MoveTo(ApproachPoint(point));
}

void NetworkArmedHumanoid::EngageRange() {
    glm::vec3 point;
    float d2;
    if (!TargetStillEngaged(point, d2)) return;
    if (isSwimming || d2 < maxEngageMeleeDistance * maxEngageMeleeDistance) {
        SwitchState(MobState::EngagingPlayerMelee);
        return;
    }
    if (rangedWeapon && currentItem != rangedWeapon) SetHandItem(rangedWeapon);
    MoveTo(point);
    const double now = runtime().clock().time();
    if (now - lastAttackTime <= currentWeaponHitDelay) return;
    lastAttackTime = now;
    FireTrigger(AnimationKeyword::Get().Attack);
    ShootArrow(point);
}

void NetworkArmedHumanoid::ShootArrow(const glm::vec3& targetPoint) {
    Runtime& r = runtime();
    if (Arrow.empty() || !r.templates().Has(Arrow)) return;
    FaceTowards(targetPoint);
    const glm::vec3 aim = targetPoint + glm::vec3(0, 1, 0);
    const glm::vec3 from = ArrowDirTransform ? ArrowDirTransform->position() : transform().position() + glm::vec3(0, EYE_HEIGHT, 0);
    const glm::vec3 way = aim - from;
    if (!(glm::length(way) > 1e-4f)) return;
    const glm::quat rotation = glm::quatLookAtLH(glm::normalize(way), glm::vec3(0, 1, 0));
    if (ArrowDirTransform) ArrowDirTransform->SetRotation(rotation);
    GameObject* arrow = r.templates().Instantiate(Arrow, gameObject().scene(), from, rotation);
    if (!arrow) return;
    if (auto* flying = arrow->GetComponent<NetworkArrow>()) flying->SetOwner(*this, *this);
    net::NetworkServer::For(r).Spawn(*arrow);
}

void NetworkArmedHumanoid::Strike() {
    lastAttackTime = runtime().clock().time();
    FaceTowards(TargetPoint());
    SetAnimatorSpeed(0.1f);
    FireTrigger(AnimationKeyword::Get().Attack);
    Invoke("DamageTarget", STRIKE_DELAY, [this] { DelayedBlow(); });
}

void NetworkArmedHumanoid::DelayedBlow() {
    if (!targetIsValid()) return;
    if (!BlowLandsAnyDistance() && !CheckDistance()) return;
    DamageTarget(currentWeaponDamage);
}

void NetworkArmedHumanoid::FaceTowards(const glm::vec3& point) {
    const glm::vec3 flat(point.x - transform().position().x, 0, point.z - transform().position().z);
    if (glm::length(flat) < 1e-3f) return;
    transform().SetRotation(glm::angleAxis(std::atan2(flat.x, flat.z), glm::vec3(0, 1, 0)));
}

void NetworkArmedHumanoid::NotifyLoudSound(const glm::vec3& soundSourcePosition, ILivingEntity* shooter) {
    QS_SERVER_ONLY(runtime());
    if (MobStateExtensions::InCombat(mobState) || !shooter || !dynamic_cast<IPlayer*>(shooter)) return;
    if (SquaredDistanceTo(soundSourcePosition) >= HEARING_SQUARED) return;
    target.Set(shooter);
    SwitchState(MobState::EngagingPlayerMelee);
}

}  // namespace qs::game
