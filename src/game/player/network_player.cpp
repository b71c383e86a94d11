#include "game/player/network_player.h"

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/physics/character_controller.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/runtime.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/frontend/ambient_sound_mixer.h"
#include "game/player/humanoid_rig.h"
#include "game/startup/yielders.h"
#include "game/world/world_state.h"
#include "net/network_animator.h"
#include "net/network_connection.h"
#include "net/network_transform.h"
#include "net/server_guard.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/voxel_player.h"
#include "voxel/voxel_world.h"

#include <algorithm>
#include <functional>

namespace qs::game {
namespace {

struct PlayerStatics {
    PlayerStatics() {
        playerDead.Subscribe([](NetworkPlayer*) {});
    }
    Event<NetworkPlayer*> playerDead;
};

// Pre-order walk of a transform and its descendants.
void Walk(Transform& t, const std::function<void(Transform&)>& visit) {
    visit(t);
    for (Transform* child : t.children()) Walk(*child, visit);
}

std::int32_t Saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

template <class T>
T* ComponentOn(Transform* t) {
    return t ? t->gameObject().GetComponent<T>() : nullptr;
}

}  // namespace

Event<NetworkPlayer*>& NetworkPlayer::PlayerDead(Runtime& runtime) {
    return runtime.Static<PlayerStatics>().playerDead;
}

// --- ILivingEntity and score

void NetworkPlayer::ReceiveDamage(ILivingEntity*, int damage) {
    QS_SERVER_ONLY(runtime());
    health = Saturate(static_cast<std::int64_t>(health.get()) - damage);
}

float NetworkPlayer::GetHealthPercentage() const {
    if (maxHealth <= 0) return 0;
    return std::clamp(static_cast<float>(health.get()) / static_cast<float>(maxHealth), 0.0f, 1.0f);
}

void NetworkPlayer::IncreaseScore(int amount) {
    QS_SERVER_ONLY(runtime());
    score = Saturate(static_cast<std::int64_t>(score.get()) + amount);
}

void NetworkPlayer::ResetScore() {
    QS_SERVER_ONLY(runtime());
    score = 0;
}

void NetworkPlayer::NotifyTopPlayersChange(const std::string& newTop) {
    QS_SERVER_ONLY(runtime());
    topPlayers = newTop;
}

void NetworkPlayer::ShowTargetLifebar(Transform& target, float multiplier) {
    // Only the attacker's own client shows the bar.
    if (net::NetworkConnection* owner = connectionToClient())
        SendTarget(*owner, &NetworkPlayer::TargetShowTargetLifebarIndicator, &target, multiplier);
}

// --- registration

void NetworkPlayer::OnStartServer() {
    if (WorldState* world = WorldState::Instance(runtime()))
        world->RegisterPlayer(*this);
    else
        runtime().log().Warning("Player {} started on a server without a world state", gameObject().name());
}

void NetworkPlayer::OnStopServer() {
    if (WorldState* world = WorldState::Instance(runtime())) world->UnregisterPlayer(*this);
}

// --- first frame

void NetworkPlayer::Start() {
    Runtime& r = runtime();
    RegisterAnimationEvents();
    if (Camera* main = Camera::Main(r)) cam = &main->transform();
    VPFPP = gameObject().GetComponentInChildren<voxel::FirstPersonController>(true);
    if (!GetComponent<AudioSource>()) gameObject().AddComponent<AudioSource>().spatialBlend = 1;
    env = voxel::VoxelWorld::Instance(r);
    handVoxel = env ? env->content().Item("HandVoxel") : nullptr;
    InitializeCharacter();
    if (isLocalPlayer())
        LocalSetUp();
    else
        ShowCorrentHandItem(currentItemCategory.get(), currentItemName.get());
    thisCharacterController = GetComponent<CharacterController>();
    ShowTargetDamageIndicator();
    _firstFrameDone = true;
}

void NetworkPlayer::OnStartLocalPlayer() {
    // On a host the server makes the object a frame before its own client learns it owns it.
    if (_firstFrameDone && !_localSetUpDone) LocalSetUp();
}

void NetworkPlayer::InitializeCharacter() {
    thisAnimator = gameObject().GetComponentInChildren<Animator>(true);
    thisNetworkAnimator = GetComponent<net::NetworkAnimator>();
    if (thisAnimator) thisAnimator->applyRootMotion = false;
    thisAudioSource = GetComponent<AudioSource>();
    Walk(transform(), [this](Transform& t) {
        const std::string& name = t.gameObject().name();
        if (!rightHand && name == "Biped R Hand") rightHand = &t;
        if (!bowGameObject && name == "Bow") {
            bowGameObject = &t.gameObject();
            bowGameObject->SetActive(false);
        }
    });
    auto* rig = gameObject().GetComponentInChildren<HumanoidRig>(true);
    if (!rightHand && rig) rightHand = rig->rightHand;
    Transform& hand = rightHand ? *rightHand : transform();
    GameObject* arrow = nullptr;
    if (!ArrowDisplay.empty() && runtime().templates().Has(ArrowDisplay))
        arrow = runtime().templates().Instantiate(ArrowDisplay, gameObject().scene(), hand.position(), hand.rotation(),
                                                  &hand);
    if (!arrow) {
        arrow = &gameObject().scene().CreateObject("ArrowDisplay", &hand);
        arrow->transform().SetLocalPosition({0, 0, 0});
        arrow->transform().SetLocalRotation({1, 0, 0, 0});
    }
    arrowDirection = &arrow->transform();
    arrowDirection->Rotate({0, -105, 0});
    arrow->SetActive(false);
    arrowDirTransform = &gameObject().scene().CreateObject("ArrowPointer", arrowDirection).transform();
    Walk(transform(), [this](Transform& t) {
        if (t.gameObject().name() == "Biped Spine1") spine = &t;
    });
    if (!spine && rig) spine = rig->chest;
    spineRotationSync = spine;
    for (net::NetworkTransform* sync : gameObject().GetComponents<net::NetworkTransform>())
        if (sync->target) spineRotationSync = sync->target;
}

void NetworkPlayer::LocalSetUp() {
    _localSetUpDone = true;
    Runtime& r = runtime();
    // Body parts the own camera must not see still cast their shadows.
    for (Transform* part : {head, hat, hair})
        if (auto* renderer = ComponentOn<Renderer>(part)) renderer->shadowCastingMode = ShadowCastingMode::ShadowsOnly;
    if (cameraAnchor && cam) {
        cam->SetParent(cameraAnchor, false);
        cam->SetLocalPosition({0, 0, 0});
        cam->SetLocalRotation({1, 0, 0, 0});
    }
    if (thisAnimator && thisAnimator->HasParameter(Animator::StringToHash("IsFPS")))
        thisAnimator->SetBool("IsFPS", true);
    if (VPFPP) VPFPP->SetEnabled(true);

    // The HUD may be absent (headless, or a scene without it): every piece is optional.
    if (GameObject* hud = r.scenes().Find("GameUICanvas")) {
        Transform& h = hud->transform();
        auto child = [&](const char* name) -> GameObject* {
            Transform* t = h.FindDeep(name);
            return t ? &t->gameObject() : nullptr;
        };
        if (GameObject* flash = child("DamageIndicator")) {
            damageIndicator = flash->GetComponent<ui::Image>();
            tempDamageColor = {1, 1, 1, 0};
            if (damageIndicator) damageIndicator->color = tempDamageColor;
            flash->SetActive(true);
        }
        if (GameObject* name = child("PlayerName"))
            if (auto* text = name->GetComponent<ui::Text>()) text->text = playerName.get();
        if (GameObject* healthObject = child("Health")) healthObject->SetActive(true);
        if (GameObject* amount = child("HealthAmount")) {
            healthDisplay = amount->GetComponent<ui::Text>();
            if (healthDisplay) healthDisplay->text = std::to_string(health.get());
        }
        if (GameObject* scoreObject = child("Score")) {
            scoreDisplay = scoreObject->GetComponentInChildren<ui::Text>(true);
            if (scoreDisplay) scoreDisplay->gameObject().SetActive(true);
        }
        if (GameObject* board = child("TopPlayers")) topPlayersDisplay = board->GetComponent<ui::Text>();
        lifebarIndicator = child("LifebarIndicator");
        if (lifebarIndicator) {
            Transform& li = lifebarIndicator->transform();
            if (Transform* t = li.Find("Lifebar/LifebarAmount")) lifebarAmount = &t->gameObject();
            if (Transform* t = li.FindDeep("TargetName")) targetName = &t->gameObject();
            if (Transform* t = li.FindDeep("Headshot")) headshot = &t->gameObject();
        }
    }
    SendCommand(&NetworkPlayer::CmdResetScore);

    auto* holder = GetComponent<voxel::VoxelPlayer>();
    if (holder)
        holder->MakeCurrent();
    else
        holder = voxel::VoxelPlayer::Current(r);
    _inventoryHolder = holder;
    VPPlayer = holder ? &holder->inventory : nullptr;
    if (VPPlayer) VPPlayer->Clear();
    if (!env) return;
    if (env->isInitialized()) {
        OnWorldReady();
    } else {
        _hasInitializedSub = true;
        _initializedSub = env->initialized.Subscribe([this] { OnWorldReady(); });
    }
}

void NetworkPlayer::OnWorldReady() {
    if (_hasInitializedSub && env) {
        env->initialized.Unsubscribe(_initializedSub);
        _hasInitializedSub = false;
    }
    if (VPPlayer && env) {
        // A new game's inventory; the saved one replaces it once saving exists for players.
        for (const InventoryItemSetting& s : initialItems)
            if (const voxel::ItemDefinition* item = env->content().Item(s.item))
                VPPlayer->AddInventoryItem(item, s.quantity);
        VPPlayer->SetMaxQuickItems(static_cast<int>(quickItems.size()));
        for (std::size_t i = 0; i < quickItems.size(); ++i)
            VPPlayer->SetQuickItem(static_cast<int>(i), env->content().Item(quickItems[i].item));
        if (defaultSlot >= 0 && defaultSlot < VPPlayer->count()) VPPlayer->SetSelectedItemIndex(defaultSlot);
        _selectionSub = VPPlayer->selectionChanged.Subscribe(
            [this](int selected, int previous) { OnItemSelectedChanged(selected, previous); });
        _hasSelectionSub = true;
        SetHandItem(VPPlayer->GetSelectedItem().item);
    }
    if (auto* mixer = runtime().scenes().FindObjectOfType<AmbientSoundMixer>()) mixer->PlayAmbience(&transform());
    StartCoroutine(WaitForChunk());
}

Routine NetworkPlayer::WaitForChunk() {
    auto* controller = gameObject().GetComponentInChildren<CharacterController>(true);
    if (controller) controller->SetEnabled(false);
    for (;;) {
        voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(runtime());
        if (!world) break;
        const glm::dvec3 at =
            glm::dvec3(transform().position()) - glm::dvec3(world->pivotOffset.x, 0, world->pivotOffset.z);
        world->GetChunkAt(at, true);  // made now and first in line
        co_await Yielders::Of(runtime()).Seconds(0.5f);
        world = voxel::VoxelWorld::Instance(runtime());
        if (!world) break;
        voxel::Chunk* chunk = world->GetChunkAt(at, false);  // looked up again: it may have been unloaded meanwhile
        if (chunk && world->IsChunkRendered(*chunk)) break;
    }
    if (controller) controller->SetEnabled(true);
}

void NetworkPlayer::OnDestroy() {
    if (_hasSelectionSub && _inventoryHolder) _inventoryHolder->inventory.selectionChanged.Unsubscribe(_selectionSub);
    _hasSelectionSub = false;
    if (_hasInitializedSub)
        if (voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(runtime()))
            world->initialized.Unsubscribe(_initializedSub);
    _hasInitializedSub = false;
}

// --- after every frame: death and respawn

void NetworkPlayer::LateUpdate() {
    if (!isLocalPlayer() || !_localSetUpDone) {
        if (spine && spineRotationSync && spine != spineRotationSync) spine->SetRotation(spineRotationSync->rotation());
        return;
    }
    if (health.get() > 0) {
        if (gameOver) {
            FinishRespawn();
        } else {
            LocalFrame();
        }
        return;
    }
    if (!gameOver) DeathStep();
}

void NetworkPlayer::DeathStep() {
    if (damageIndicator) damageIndicator->gameObject().SetActive(false);
    if (thisNetworkAnimator) thisNetworkAnimator->SetTrigger("Death");
    if (healthDisplay) healthDisplay->text = "0";
    gameOver = true;
    if (VPFPP) VPFPP->SetEnabled(false);
    PlayerDead(runtime()).Invoke(this);
}

void NetworkPlayer::FinishRespawn() {
    gameOver = false;
    RespawnCharacter();
    if (thisNetworkAnimator) thisNetworkAnimator->SetTrigger("Respawn");
}

void NetworkPlayer::RespawnCharacter() {
    if (isServer()) {
        ResetHealth();
        ResetScore();
    } else if (!isAlive()) {
        // Health and score are the server's: a remote player asks it, and the answer comes back
        // as synchronised fields to every copy.
        SendCommand(&NetworkPlayer::CmdRespawn);
    }
    PlaceAfterRespawn();
    if (VPFPP) VPFPP->SetEnabled(true);
}

void NetworkPlayer::PlaceAfterRespawn() {
    auto* controller = thisCharacterController ? thisCharacterController : GetComponent<CharacterController>();
    const bool wasEnabled = controller && controller->enabled();
    if (controller) controller->SetEnabled(false);
    if (WorldState* world = WorldState::Instance(runtime())) world->PlacePlayerOnStartPosition(transform());
    if (controller && wasEnabled) controller->SetEnabled(true);
}

// --- change hooks

void NetworkPlayer::OnHealthChanged(std::int32_t previous, std::int32_t current) {
    if (!healthDisplay) return;
    if (current < previous && current < maxHealth)
        GotHit();
    else
        GotHealth();
    healthDisplay->text = std::to_string(current);
}

void NetworkPlayer::GotHit() {
    Flash(screenFXDamageColor);
}
void NetworkPlayer::GotHealth() {
    Flash(screenFXHealthColor);
}

void NetworkPlayer::Flash(const Color& color) {
    if (health.get() <= 0 || !damageIndicator) return;
    damageIndicator->gameObject().SetActive(true);
    damageIndicator->SetEnabled(true);
    damageTimer = 1;
    tempDamageColor = color;
    damageIndicator->color = tempDamageColor;
    showingDamageEffect = true;
}

void NetworkPlayer::FadeFlash() {
    if (!showingDamageEffect || !damageIndicator) return;
    const float dt = static_cast<float>(runtime().clock().deltaTime());
    tempDamageColor.a -= dt;
    damageIndicator->color = tempDamageColor;
    damageTimer -= dt;
    if (damageTimer <= 0) {
        damageIndicator->SetEnabled(false);
        showingDamageEffect = false;
    }
}

void NetworkPlayer::OnScoreChanged(std::int32_t, std::int32_t current) {
    if (!scoreDisplay) return;
    std::string& text = scoreDisplay->text;
    const auto colon = text.find(SCORE_SEPARATOR);
    text = (colon == std::string::npos ? std::string() : text.substr(0, colon + 1)) + std::to_string(current);
}

void NetworkPlayer::OnTopPlayersChanged(const std::string&, const std::string& current) {
    if (!topPlayersDisplay) return;
    topPlayersDisplay->text = current;
    topPlayersDisplay->gameObject().SetActive(!current.empty());
}

}  // namespace qs::game
