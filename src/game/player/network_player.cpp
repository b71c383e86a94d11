#include "game/player/network_player.h"

#include "engine/animation/animator.h"
#include "engine/game_object.h"
#include "engine/physics/character_controller.h"
#include "engine/runtime.h"
#include "game/frontend/ambient_sound_mixer.h"
#include "game/player/player_hud.h"
#include "game/startup/yielders.h"
#include "game/world/world_state.h"
#include "net/network_client.h"
#include "net/network_server.h"
#include "net/server_guard.h"
#include "voxel/content_catalogue.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/voxel_player.h"
#include "voxel/voxel_world.h"

#include <cmath>

namespace qs::game {
namespace {

struct PlayerStatics {
    PlayerStatics() {
        playerDead.Subscribe([](NetworkPlayer*) {});
    }
    Event<NetworkPlayer*> playerDead;
};

}  // namespace

NetworkPlayer::NetworkPlayer() = default;
NetworkPlayer::~NetworkPlayer() = default;

Event<NetworkPlayer*>& NetworkPlayer::PlayerDead(Runtime& runtime) {
    return runtime.Static<PlayerStatics>().playerDead;
}

void NetworkPlayer::Configure(PlayerConfig config) {
    _config = std::move(config);
    _vitals.maxHealth = _config.maxHealth;
    health = _config.maxHealth;
}

voxel::VoxelWorld* NetworkPlayer::world() const {
    if (!_world) _world = voxel::VoxelWorld::Instance(const_cast<NetworkPlayer*>(this)->runtime());
    return _world.Get();
}

voxel::PlayerInventory* NetworkPlayer::inventory() const {
    return _inventoryHolder ? &_inventoryHolder->inventory : nullptr;
}

bool NetworkPlayer::NoOwnClient() const {
    return !net::NetworkClient::For(const_cast<NetworkPlayer*>(this)->runtime()).active();
}

// --- ILivingEntity and score

void NetworkPlayer::ReceiveDamage(ILivingEntity*, int damage) {
    QS_SERVER_ONLY(runtime());
    _vitals.ReceiveDamage(damage);
}

void NetworkPlayer::IncreaseScore(int amount) {
    QS_SERVER_ONLY(runtime());
    _vitals.IncreaseScore(amount);
}

void NetworkPlayer::ResetScore() {
    QS_SERVER_ONLY(runtime());
    _vitals.ResetScore();
    // The board follows every change of a score: a newcomer's first reset puts it on the board
    // (every player then sees it from the start), a respawn's shows its score back at 0.
    if (WorldState* state = WorldState::Instance(runtime())) state->RebuildTopPlayers();
}

void NetworkPlayer::NotifyTopPlayersChange(const std::string& newTop) {
    QS_SERVER_ONLY(runtime());
    _vitals.NotifyTopPlayersChange(newTop);
}

void NetworkPlayer::ShowTargetLifebar(Transform& target, float multiplier) {
    // Only the attacker's own client shows the bar.
    if (net::NetworkConnection* owner = connectionToClient())
        SendTarget(*owner, &NetworkPlayer::TargetShowTargetLifebarIndicator, &target, multiplier);
}

// --- registration

void NetworkPlayer::OnStartServer() {
    // What a new game's player carries, as its owner's client loads it.
    _serverInventory.Fill(voxel::ContentCatalogue::Of(runtime()), _config.initialItems);
    if (WorldState* state = WorldState::Instance(runtime()))
        state->RegisterPlayer(*this);
    else
        runtime().log().Warning("Player {} started on a server without a world state", gameObject().name());
}

void NetworkPlayer::OnStopServer() {
    if (WorldState* state = WorldState::Instance(runtime())) state->UnregisterPlayer(*this);
}

// --- first frame

void NetworkPlayer::Start() {
    RegisterAnimationEvents();
    world();
    _body.Initialize(*this, _config.body);
    const voxel::ItemDefinition* handVoxel = voxel::ContentCatalogue::Of(runtime()).Item("HandVoxel");
    _hand.Attach(*this, _body, handVoxel);
    if (isLocalPlayer())
        LocalSetUp();
    else
        ShowCorrentHandItem(currentItemCategory.get(), currentItemName.get());
    ShowTargetDamageIndicator();
    _firstFrameDone = true;
}

void NetworkPlayer::OnStartLocalPlayer() {
    // On a host the server makes the object a frame before its own client learns it owns it.
    if (_firstFrameDone && !_localSetUpDone) LocalSetUp();
}

void NetworkPlayer::LocalSetUp() {
    _localSetUpDone = true;
    Runtime& r = runtime();
    _body.SetUpLocal(*this);
    if (voxel::FirstPersonController* fpc = _body.firstPerson()) fpc->SetEnabled(true);
    _hud = std::make_unique<PlayerHud>();
    _hud->Bind(gameObject().scene(), _config.hud, playerName.get(), health.get());
    SendCommand(&NetworkPlayer::CmdResetScore);

    auto* holder = GetComponent<voxel::VoxelPlayer>();
    if (holder)
        holder->MakeCurrent();
    else
        holder = voxel::VoxelPlayer::Current(r);
    _inventoryHolder = holder;
    if (voxel::PlayerInventory* own = inventory()) own->Clear();
    voxel::VoxelWorld* w = world();
    if (!w) return;
    if (w->isInitialized()) {
        OnWorldReady();
    } else {
        _hasInitializedSub = true;
        _initializedSub = w->initialized.Subscribe([this] { OnWorldReady(); });
    }
}

void NetworkPlayer::OnWorldReady() {
    voxel::VoxelWorld* w = world();
    if (_hasInitializedSub && w) {
        w->initialized.Unsubscribe(_initializedSub);
        _hasInitializedSub = false;
    }
    if (voxel::PlayerInventory* own = inventory(); own && w) {
        LoadInventory(*own);
        if (voxel::IVoxelUI* ui = w->ui()) ui->RefreshInventoryContents();
        if (_config.defaultSlot >= 0 && _config.defaultSlot < own->count()) own->SetSelectedItemIndex(_config.defaultSlot);
        _selectionSub =
            own->selectionChanged.Subscribe([this](int selected, int previous) { OnItemSelectedChanged(selected, previous); });
        _hasSelectionSub = true;
        SetHandItem(own->GetSelectedItem().item);
    }
    // What this player types that is not a console command is chat.
    if (voxel::IVoxelUI* ui = w ? w->ui() : nullptr) {
        _chatUi = ui;
        _chatUiWorld = w;
        _chatSub = ui->OnConsoleNewCommand.Subscribe([self = Handle<NetworkPlayer>(this)](const std::string& text) {
            if (NetworkPlayer* p = self.Get()) p->OnConsoleNewCommand(text);
        });
    }
    // Every save of the host's world, timed, on stopping or asked for, keeps what its own player
    // carries beside it, so a continued game never pairs a newer world with an older inventory.
    if (w && KeepsInventory()) {
        _savedWorld = w;
        _savedSub = w->saveFinished.Subscribe([self = Handle<NetworkPlayer>(this)](const voxel::SaveReport& report) {
            if (NetworkPlayer* p = self.Get(); p && report.ok) p->SaveInventory();
        });
    }
    if (auto* mixer = runtime().scenes().FindObjectOfType<AmbientSoundMixer>()) mixer->PlayAmbience(&transform());
    StartCoroutine(WaitForChunk());
}

Routine NetworkPlayer::WaitForChunk() {
    auto* controller = gameObject().GetComponentInChildren<CharacterController>(true);
    if (controller) controller->SetEnabled(false);
    for (;;) {
        voxel::VoxelWorld* w = world();
        if (!w) break;
        const glm::dvec3 at = glm::dvec3(transform().position()) - glm::dvec3(w->pivotOffset.x, 0, w->pivotOffset.z);
        w->GetChunkAt(at, true);  // made now and first in line
        co_await Yielders::Of(runtime()).Seconds(0.5f);
        w = world();
        if (!w) break;
        voxel::Chunk* chunk = w->GetChunkAt(at, false);  // looked up again: it may have been unloaded meanwhile
        if (chunk && w->IsChunkRendered(*chunk)) {
            StandInTheOpen(*w);
            break;
        }
    }
    if (controller) controller->SetEnabled(true);
}

void NetworkPlayer::StandInTheOpen(const voxel::VoxelWorld& w) {
    // The server chose the start from the terrain's shape before the chunk existed; a tree or a
    // building there may stand where the body does. The body goes up to the nearest cell above
    // with room for it.
    constexpr int BODY_CELLS = 2;   // cells a standing body fills
    constexpr int HIGHEST_LIFT = 64;  // cells looked through above the feet
    const glm::vec3 feet = transform().position();
    // FloorToCell pins a position a server could send from anywhere, so no conversion overflows.
    const int x = voxel::FloorToCell(static_cast<double>(feet.x) - w.pivotOffset.x);
    const int z = voxel::FloorToCell(static_cast<double>(feet.z) - w.pivotOffset.z);
    const int y0 = voxel::FloorToCell(feet.y);
    for (int lift = 0; lift <= HIGHEST_LIFT; ++lift) {
        bool open = true;
        for (int c = 0; c < BODY_CELLS && open; ++c) open = !w.IsSolid(x, y0 + lift + c, z);
        if (!open) continue;
        if (lift > 0) transform().SetPosition({feet.x, static_cast<float>(y0 + lift) + WorldState::GROUND_CLEARANCE, feet.z});
        return;
    }
}

void NetworkPlayer::OnDestroy() {
    if (_hasSelectionSub && _inventoryHolder) _inventoryHolder->inventory.selectionChanged.Unsubscribe(_selectionSub);
    // The HUD belongs to the world; while the world is there, so is the HUD it was handed.
    if (voxel::VoxelWorld* w = _chatUiWorld.Get(); w && _chatUi && w->ui() == _chatUi) _chatUi->OnConsoleNewCommand.Unsubscribe(_chatSub);
    _chatUi = nullptr;
    if (voxel::VoxelWorld* w = _savedWorld.Get(); w && _savedSub) w->saveFinished.Unsubscribe(_savedSub);
    _savedSub = 0;
    _hasSelectionSub = false;
    if (_hasInitializedSub)
        if (voxel::VoxelWorld* w = world()) w->initialized.Unsubscribe(_initializedSub);
    _hasInitializedSub = false;
}

// --- after every frame: where the eye was (server), death and respawn (local player)

void NetworkPlayer::LateUpdate() {
    if (isServer()) _combat.RememberPose();
    if (!isLocalPlayer() || !_localSetUpDone) {
        Transform* spine = _body.spine();
        Transform* sync = _body.spineRotationSync();
        if (spine && sync && spine != sync) spine->SetRotation(sync->rotation());
        return;
    }
    if (health.get() > 0) {
        if (_gameOver)
            FinishRespawn();
        else
            LocalFrame();
        return;
    }
    if (!_gameOver) DeathStep();
}

void NetworkPlayer::DeathStep() {
    if (_hud) _hud->ShowDeath();
    _body.SetTrigger("Death");
    _gameOver = true;
    if (voxel::FirstPersonController* fpc = _body.firstPerson()) fpc->SetEnabled(false);
    if (WorldState* state = WorldState::Instance(runtime()); state && state->DropInventoryOnDeath()) DropInventory();
    PlayerDead(runtime()).Invoke(this);
}

void NetworkPlayer::FinishRespawn() {
    _gameOver = false;
    RespawnCharacter();
    _body.SetTrigger("Respawn");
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
    if (voxel::FirstPersonController* fpc = _body.firstPerson()) fpc->SetEnabled(true);
}

void NetworkPlayer::PlaceAfterRespawn() {
    CharacterController* controller = _body.controller() ? _body.controller() : GetComponent<CharacterController>();
    const bool wasEnabled = controller && controller->enabled();
    if (controller) controller->SetEnabled(false);
    if (WorldState* state = WorldState::Instance(runtime())) state->PlacePlayerOnStartPosition(transform());
    if (controller && wasEnabled) controller->SetEnabled(true);
}

// --- change hooks

void NetworkPlayer::OnHealthChanged(std::int32_t previous, std::int32_t current) {
    if (_hud) _hud->ShowHealth(previous, current, _config.maxHealth);
}

void NetworkPlayer::GotHit() {
    if (_hud) _hud->Flash(_config.hud.damageColor, health.get());
}
void NetworkPlayer::GotHealth() {
    if (_hud) _hud->Flash(_config.hud.healthColor, health.get());
}

void NetworkPlayer::OnScoreChanged(std::int32_t, std::int32_t current) {
    if (_hud) _hud->ShowScore(current);
}

void NetworkPlayer::OnTopPlayersChanged(const std::string&, const std::string& current) {
    if (_hud) _hud->ShowBoard(current);
}

// --- the target's life bar (local player)

void NetworkPlayer::UpdateLifebarIndicatorValues(ILivingEntity* target, float multiplier) {
    if (!isLocalPlayer() || !_hud) return;
    const Clock& clock = runtime().clock();
    _hud->UpdateLifebarIndicatorValues(target, dynamic_cast<Component*>(target), multiplier,
                                       static_cast<float>(clock.time()), static_cast<std::int64_t>(clock.frameCount()));
}

void NetworkPlayer::ShowTargetDamageIndicator() {
    if (!isLocalPlayer() || !_hud) return;
    const Clock& clock = runtime().clock();
    _hud->ShowTargetDamageIndicator(static_cast<float>(clock.time()), static_cast<std::int64_t>(clock.frameCount()));
}

// --- animation events

void NetworkPlayer::RegisterAnimationEvents() {
    AddAnimationEvent("AttackStartEvent", [this] { AttackStartEvent(); });
    AddAnimationEvent("AttackHitEvent", [this] { AttackHitEvent(); });
    AddAnimationEvent("Attack2StartEvent", [this] { Attack2StartEvent(); });
    AddAnimationEvent("Attack2HitEvent", [this] { Attack2HitEvent(); });
    AddAnimationEvent("LoadArrow", [this] { LoadArrow(); });
    AddAnimationEvent("HitEvent", [this] { HitEvent(); });
    AddAnimationEvent("DeathEvent", [this] { DeathEvent(); });
}

void NetworkPlayer::AttackStartEvent() {
    _body.ShowArrow(false);
    if (NoOwnClient()) return;
    const voxel::ItemDefinition* used = voxel::ContentCatalogue::Of(runtime()).Item(lastUsedItemName.get());
    if (used && !used->useSound.empty()) _body.PlayOnce(MakeClip(used->useSound));
}

void NetworkPlayer::LoadArrow() {
    // The bow may have left the hand while the shot played (the last arrow).
    if (WeaponTypeExtensions::IsBow(currentWeaponType())) _body.ShowArrow(true);
    _body.PlayOnce(_config.BowReload);
}

void NetworkPlayer::HitEvent() {
    if (!NoOwnClient()) _body.PlayOnce(_config.hitSoundEffect);
}
void NetworkPlayer::DeathEvent() {
    if (!NoOwnClient()) _body.PlayOnce(_config.deathSoundEffect);
}

Routine NetworkPlayer::RemoveAfter(Handle<GameObject> object, float seconds) {
    co_await Yielders::Of(runtime()).Seconds(seconds);
    if (!object || object->isDestroyed()) co_return;  // it may have gone by its own lifetime
    net::NetworkServer& server = net::NetworkServer::For(runtime());
    if (server.active())
        server.Destroy(*object);
    else
        qs::Destroy(object.Get());
}

}  // namespace qs::game
