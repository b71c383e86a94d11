#include "game/hosting/ingame_menu.h"

#include "engine/app_lifecycle.h"
#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/input/input_state.h"
#include "engine/localization.h"
#include "engine/runtime.h"
#include "engine/ui/text.h"
#include "game/ads/advertising_viewer.h"
#include "game/frontend/ambient_sound_mixer.h"
#include "game/hosting/world_saves.h"
#include "game/player/network_player.h"
#include "net/network_client.h"
#include "net/network_manager.h"
#include "net/network_server.h"
#include "net/replicated_object.h"
#include "voxel/voxel_world.h"

#include <cmath>

namespace qs::game {

// --- start and stop

void IngameMenu::Start() {
    Runtime& r = runtime();
    if (!_env) _env = voxel::VoxelWorld::Instance(r);
    _audio = GetComponent<AudioSource>();
    if (!backgroundMusicSource) backgroundMusicSource = r.scenes().FindObjectOfType<AmbientSoundMixer>();
    if (voxel::VoxelWorld* world = _env.Get()) {
        if (_nameLoadSaveMap.empty()) _nameLoadSaveMap = world->settings.saveName;
        Handle<IngameMenu> self(this);
        if (world->isInitialized())
            LoadGame();
        else
            _initializedSub = world->initialized.Subscribe([self] {
                if (auto* m = self.Get()) m->LoadGame();
            });
    }
    // The game starts with the music off, its switch saying so.
    ToggleMusic();
}

void IngameMenu::OnEnable() {
    Runtime& r = runtime();
    Handle<IngameMenu> self(this);
    _deathSub = NetworkPlayer::PlayerDead(r).Subscribe([self](NetworkPlayer* dead) {
        IngameMenu* m = self.Get();
        if (!m || !dead) return;
        m->player = dead;
        m->SetPointer(true);
        if (GameObject* menu = m->respawnMenu.Get()) menu->SetActive(true);
    });
    _pauseSub = AppLifecycle::Of(r).pauseChanged.Subscribe([self](bool) {
        if (auto* m = self.Get()) m->_isRolledUpTheGame = true;
    });
    // A rewarded advertisement that ended without its reward, and without a failure the
    // provider reports, brings the respawn menu back: the player is never left dead without a
    // button.
    _dismissedSub = AdvertisingViewer::RewardedDismissed(r).Subscribe([self] {
        IngameMenu* m = self.Get();
        if (!m || !m->_waitingForAd) return;
        m->_waitingForAd = false;
        m->runtime().log().Info("The advertisement ended without its reward; the respawn menu is back");
        m->SetPointer(true);
        if (GameObject* menu = m->respawnMenu.Get()) menu->SetActive(true);
    });
}

void IngameMenu::OnDisable() {
    Runtime& r = runtime();
    NetworkPlayer::PlayerDead(r).Unsubscribe(_deathSub);
    AppLifecycle::Of(r).pauseChanged.Unsubscribe(_pauseSub);
    AdvertisingViewer::RewardedDismissed(r).Unsubscribe(_dismissedSub);
    _deathSub = _pauseSub = _dismissedSub = 0;
}

void IngameMenu::OnDestroy() {
    if (voxel::VoxelWorld* world = _env.Get(); world && _initializedSub) world->initialized.Unsubscribe(_initializedSub);
    _initializedSub = 0;
    // Leaving the game scene while paused must not leave the next scene stopped.
    if (_isTimeFlow) runtime().clock().SetTimeScale(1);
}

void IngameMenu::LoadGame() {
    if (voxel::VoxelWorld* world = _env.Get(); world && _initializedSub) world->initialized.Unsubscribe(_initializedSub);
    _initializedSub = 0;
    Runtime& r = runtime();
    // Only the process that serves the world keeps it: a client's world is the server's.
    if (net::NetworkServer::For(r).active()) WorldSaves::TellWhatWasFound(r);
}

// --- every frame

bool IngameMenu::ConsoleOpen() const {
    voxel::VoxelWorld* world = _env.Get();
    voxel::IVoxelUI* ui = world ? world->ui() : nullptr;
    return _consoleWasOpen || (ui && (ui->IsConsoleVisible() || ui->IsInventoryVisible()));
}

void IngameMenu::Update() {
    Runtime& r = runtime();
    voxel::VoxelWorld* world = _env.Get();
    voxel::InputController* input = world ? world->input() : nullptr;
    // The respawn and game-over menus keep the key: a pause over them would hide their buttons.
    const bool gameOverShown = DeathMenuShown();
    // 1. The pause key, unless the HUD takes it (Escape closes the console or the inventory first).
    if (input && input->GetButtonDown(voxel::InputButtonNames::Escape) && !gameOverShown) {
        if (ConsoleOpen()) {
            _isPossibleToPause = false;
        } else {
            _isPossibleToPause = true;
            PauseGame();
        }
    } else {
        _isPossibleToPause = false;
    }
    // 2. Time: stopped while the pause menu holds it, where that stops nobody else.
    _timer = _isTimeFlow && PauseStopsTime() ? 0.0f : 1.0f;
    r.clock().SetTimeScale(_timer);
    // 3. The application went to the background or came back: the pause toggles once.
    if (_isRolledUpTheGame) {
        _isRolledUpTheGame = false;
        PauseGame();
    }
}

void IngameMenu::LateUpdate() {
    voxel::VoxelWorld* world = _env.Get();
    voxel::IVoxelUI* ui = world ? world->ui() : nullptr;
    _consoleWasOpen = ui && (ui->IsConsoleVisible() || ui->IsInventoryVisible());
}

bool IngameMenu::PauseStopsTime() const {
    Runtime& r = runtime();
    net::NetworkServer& server = net::NetworkServer::For(r);
    if (!server.active()) return !net::NetworkClient::For(r).active();  // a client of another's server: never
    bool others = false;
    server.ForEachConnection([&](net::NetworkConnection& c) {
        if (!c.sharesServerRuntime() && !c.isClosing() && c.isAuthenticated()) others = true;
    });
    return !others;
}

// --- pause

bool IngameMenu::DeathMenuShown() const {
    return (respawnMenu && respawnMenu->activeSelf()) || (gameOverMenu && gameOverMenu->activeSelf());
}

void IngameMenu::PauseGame() {
    const bool p = !_isTimeFlow;
    if (GameObject* menu = pausedMenu.Get()) menu->SetActive(p);
    // Leaving the pause with the respawn menu up (the application rolled up and back while dead)
    // leaves the pointer to that menu.
    SetPointer(p || DeathMenuShown());
    EnableWorldInput(!p);
    _isTimeFlow = p;
    runtime().log().Info(p ? (PauseStopsTime() ? "Game paused" : "Pause menu open; the world runs on for the other players")
                           : "Game resumed");
}

void IngameMenu::ContinueGame() {
    if (_isTimeFlow) runtime().log().Info("Game resumed");
    _isTimeFlow = false;
    if (GameObject* menu = pausedMenu.Get()) menu->SetActive(false);
    EnableWorldInput(true);
    SetPointer(DeathMenuShown());
    runtime().clock().SetTimeScale(1);
}

void IngameMenu::Resume() {
    PlayClick();
    if (GameObject* menu = pausedMenu.Get()) menu->SetActive(false);
    EnableWorldInput(true);
}

void IngameMenu::GameOver() {
    if (GameObject* menu = gameOverMenu.Get()) menu->SetActive(true);
    if (GameObject* menu = pausedMenu.Get()) menu->SetActive(false);
    SetPointer(true);
    EnableWorldInput(false);
}

void IngameMenu::UpdateCountdown(float seconds) {
    if (ui::Text* text = countdownDisplay.Get())
        text->text = Localization::Of(runtime()).Format("respawn_countdown", static_cast<int>(std::ceil(seconds)));
}

// --- the way out

void IngameMenu::ReturnToLobby() {
    PlayClick();
    SetPointer(true);
    EnableWorldInput(false);
    _isTimeFlow = false;
    runtime().clock().SetTimeScale(1);
    if (net::NetworkManager* manager = net::NetworkManager::Of(runtime())) manager->StopHost();
}

void IngameMenu::ReturnToLobbyAfterDeath() {
    if (GameObject* menu = respawnMenu.Get()) menu->SetActive(false);
    ReturnToLobby();
}

void IngameMenu::Quit() {
    PlayClick();
    AppLifecycle::Of(runtime()).Quit();
}

// --- death and respawn

void IngameMenu::FreeRespawnPlayer() {
    if (GameObject* menu = respawnMenu.Get()) menu->SetActive(false);
    SetPointer(false);
    Respawn();
}

void IngameMenu::RespawnPlayer() {
    if (GameObject* menu = respawnMenu.Get()) menu->SetActive(false);
    _waitingForAd = true;
    Handle<IngameMenu> self(this);
    // Whatever the advertisement's outcome, the player comes back.
    auto back = [self] {
        IngameMenu* m = self.Get();
        if (!m) return;
        m->_waitingForAd = false;
        m->SetPointer(false);
        m->Respawn();
    };
    AdvertisingViewer::Instance(runtime()).ShowRewarded(back, back, {}, AdsCallPlaces::willBeReborn);
}

void IngameMenu::Respawn() {
    if (GameObject* menu = respawnMenu.Get()) menu->SetActive(false);
    if (NetworkPlayer* p = player.Get()) p->RespawnCharacter();
}

// --- music, saves

void IngameMenu::ToggleMusic() {
    isMusicOn = !isMusicOn;
    if (GameObject* on = toggleButtonLabelOn.Get()) on->SetActive(isMusicOn);
    if (GameObject* off = toggleButtonLabelOff.Get()) off->SetActive(!isMusicOn);
    if (!backgroundMusicSource) backgroundMusicSource = runtime().scenes().FindObjectOfType<AmbientSoundMixer>();
    if (AmbientSoundMixer* mixer = backgroundMusicSource.Get()) mixer->ToggleMusic(isMusicOn);
}

NetworkPlayer* IngameMenu::LocalPlayer() const {
    net::ReplicatedObject* own = net::NetworkClient::For(runtime()).localPlayer();
    return own ? own->GetComponent<NetworkPlayer>() : nullptr;
}

void IngameMenu::SaveGame() {
    PlayClick();
    // The same save as Control+F4: the player's, which says on the HUD how it went.
    if (NetworkPlayer* own = LocalPlayer()) own->QuickSave();
    else ShowMessage("game_save_host_only");
}

void IngameMenu::LoadSavedGame() {
    PlayClick();
    if (NetworkPlayer* own = LocalPlayer()) own->QuickLoad();
    else ShowMessage("game_save_host_only");
}

void IngameMenu::ShowMessage(const std::string& key) {
    if (voxel::VoxelWorld* world = _env.Get()) world->ShowMessage(Localization::Of(runtime()).Get(key));
}

// --- helpers

void IngameMenu::OnHover() {
    if (AudioSource* a = _audio.Get(); a && buttonHighlight) a->PlayOneShot(buttonHighlight);
}

void IngameMenu::PlayClick() {
    if (AudioSource* a = _audio.Get(); a && buttonClick) a->PlayOneShot(buttonClick);
}

void IngameMenu::SetPointer(bool visible) {
    auto& input = runtime().Static<InputState>();
    input.cursorVisible = visible;
    // Hidden, the pointer is the mouse look's again; shown, it is free for the menus.
    input.cursorLocked = !visible;
}

void IngameMenu::EnableWorldInput(bool enabled) {
    if (voxel::VoxelWorld* world = _env.Get())
        if (voxel::InputController* input = world->input()) input->enabled = enabled;
}

}  // namespace qs::game
