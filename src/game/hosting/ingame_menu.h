// The in-game menus of the "Game" scene: the pause menu (Escape), the respawn menu the local
// player's death opens, the game-over menu, the music switch, saving and loading the game (the
// same as the player's Control+F4 and Control+F3), and the way back to the lobby. Escape pauses
// unless the HUD's console or inventory is open: then it only closes them.
//
// Pausing stops time only where that stops nobody else: a host alone with its own player. While
// other players are connected to this host, or when this process is a client of another's
// server, the menu opens and the local input stops, but the world runs on.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/component.h"
#include "engine/object.h"

#include <string>

namespace qs {
class AudioSource;
class GameObject;
}  // namespace qs
namespace qs::ui {
class Text;
}
namespace qs::voxel {
class VoxelWorld;
}

namespace qs::game {

class AmbientSoundMixer;
class NetworkPlayer;

class IngameMenu : public Component {
public:
    float _timer = 0;          // the last time scale applied (0 paused, 1 running)
    bool _isTimeFlow = false;  // the pause menu holds the game stopped
    Handle<voxel::VoxelWorld> _env;
    Handle<GameObject> pausedMenu, respawnMenu, gameOverMenu;
    Handle<ui::Text> countdownDisplay;
    AudioClipRef buttonHighlight, buttonClick;
    Handle<AmbientSoundMixer> backgroundMusicSource;
    bool isMusicOn = true;
    Handle<GameObject> toggleButtonLabelOn, toggleButtonLabelOff;
    std::string _nameLoadSaveMap;  // the save the world is kept under
    Handle<NetworkPlayer> player;  // the local player that died last
    bool _isPossibleToPause = false;
    bool _isRolledUpTheGame = false;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // --- actions of the menus' buttons
    void PauseGame();
    void ContinueGame();
    void Resume();
    void ReturnToLobby();
    void ReturnToLobbyAfterDeath();
    void RespawnPlayer();
    void FreeRespawnPlayer();
    // The local player's quick save and load (NetworkPlayer::QuickSave, QuickLoad).
    void SaveGame();
    void LoadSavedGame();
    void ToggleMusic();
    void GameOver();
    void UpdateCountdown(float seconds);
    void OnHover();
    void Quit();

    // Whether pausing stops time here: this process hosts and no other player is connected.
    bool PauseStopsTime() const;
    bool waitingForAd() const { return _waitingForAd; }

private:
    void LoadGame();
    void PlayClick();
    void SetPointer(bool visible);
    void EnableWorldInput(bool enabled);
    void ShowMessage(const std::string& key);
    void Respawn();
    // The HUD's console or inventory is open, or was at the end of the last frame (the HUD closes
    // it on the same Escape).
    bool ConsoleOpen() const;
    bool DeathMenuShown() const;  // the respawn or the game-over menu
    NetworkPlayer* LocalPlayer() const;

    std::uint64_t _deathSub = 0, _pauseSub = 0, _initializedSub = 0, _dismissedSub = 0;
    Handle<AudioSource> _audio;
    bool _consoleWasOpen = false;  // console or inventory open at the end of the last frame
    bool _waitingForAd = false;    // the respawn waits for a rewarded advertisement
};

}  // namespace qs::game
