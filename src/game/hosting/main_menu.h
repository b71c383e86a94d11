// The lobby screen of the "Lobby" scene: a new hosted game or the last one continued (after the
// advertisement, which always goes on), a dedicated server, a game found on the local network or
// at a typed IPv4 address, passwords, the world options, the options and about panels, and quit.
// On its first frame it reads the dedicated-server settings (server.config) and, when they ask
// for server mode, starts a dedicated server at once.
//
// Every way hosting or joining can fail ends here, with the reason shown (ShowNotice): the
// network manager brings the player back to this scene, and the menu tells what happened.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/component.h"
#include "engine/object.h"
#include "net/net_types.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace qs {
class AudioSource;
class GameObject;
class Localization;
}  // namespace qs
namespace qs::ui {
class InputField;
class Slider;
class Text;
}  // namespace qs::ui
namespace qs::net {
struct ServerResponse;
}

namespace qs::game {

class BackdropCamera;
class CustomNetworkManager;
class RateUsPanel;
class ServerDiscoveryMenu;
struct ServerSettingsFile;

class MainMenu : public Component {
public:
    // Address check messages, exactly as the player reads them.
    static constexpr const char* FOUR_PARTS = "You need 4 parts for the address";
    static constexpr const char* CONNECTING = "CONNECTING...";
    static constexpr const char* CANCELLING = "CANCELLING...";
    static constexpr const char* TIMED_OUT = "TIMED OUT...";
    static constexpr const char* SHOWING_MAIN_MENU = "Showing main menu...";

    // Configured on the scene object; each may be absent.
    std::string NetManagerPrefab;  // template of the network manager made when none exists
    Handle<GameObject> MainPanel, LocalGamePanel, LocalServerListPanel, ServerGamePanel, ConnectToServerlPanel,
        AboutPanel, OptionsPanel;
    Handle<GameObject> LocalServerListRoot;  // found by the name "ServerList" when not set
    Handle<RateUsPanel> rateUsPanel;
    Handle<ui::InputField> serverAddressInput;
    Handle<ui::InputField> serverPasswordInput, serverPasswordInput2, clientPasswordInput, clientPasswordInput2;
    Handle<GameObject> serverPasswordPanel, clientPasswordPanel;
    Handle<GameObject> CancelConnectButton;
    Handle<ui::Text> ErrorInAddress;
    Handle<ui::Slider> optionCannibalsAmount, optionWildLifeAmount, optionBirdsAmount, optionIslandSize;
    AudioClipRef ButtonHighlight, ButtonClick;
    Handle<GameObject> completionWarning;  // quit confirmation
    Handle<GameObject> loadedMenu;         // shown while the advertisement and the start of hosting run
    Handle<ui::Text> noticeLabel;          // why the last game ended or could not start
    Handle<GameObject> noticePanel;        // holds the notice; shown while there is one
    Handle<GameObject> characterPanel;     // the carousel's controls
    Handle<BackdropCamera> backdropCamera;  // glides to the carousel while it is open
    Handle<GameObject> carouselStage;       // the camera looks at the model in front of it
    float carouselRadius = 0;              // metres from the stage's axis to the models
    std::string serverEntryTemplate;       // template of one found server's entry in the list
    // Run on the network manager the menu makes (the program's network settings); a manager
    // that exists already was set up by whoever made it.
    std::function<void(CustomNetworkManager&)> configureManager;
    bool obeyServerMode = true;            // start a dedicated server when server.config asks

    // Run-time.
    CustomNetworkManager* networkManager() const;
    ServerDiscoveryMenu* customDiscoveryMenu() const;
    std::int64_t currentServerID = 0;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // --- user actions
    void HostGame();
    void LoadingWorld();
    void StartServer();
    void FindGame();
    void JoinGame();
    void ConnectLocal() { JoinGame(); }
    void ConnectIP();
    void SetServerID(std::int64_t id) { currentServerID = id; }
    void CancelConnection();
    void CallTimeout();
    void SetPassword();
    void ShowClientPasswordPanel();
    void ShowServerPasswordPanel();
    void ToggleLocalGamePanel();
    void ToggleServerGamePanel();
    void ToggleConnectToServerPanel();
    void ToggleOptionsPanel();
    void ToggleAboutPanel();
    void BackToMainPanel();
    void OnHover();
    void Quit();
    // The quit confirmation (Escape or the Back key), and its two answers.
    void AskToQuit();
    void CancelQuit();
    void JoinGameFromServerButton(const net::ServerResponse& server);
    // The character carousel in place of the main panel, the camera looking at it; or back.
    void ShowCharacterPanel(bool open);

    // --- steps of the Part's algorithms, public for the lobby's tests
    void Setup();
    void LoadServerSettingsFile();
    void UpdateWorldOptions();
    void LoadWorldOptions();
    void SetServerMode(bool serverMode);
    // Checks the typed address; the message (an error, or CONNECTING...) goes to ErrorInAddress.
    bool isAddressValid(const std::string& address);
    // The message an address check ends with, and whether the address is good.
    static bool CheckAddress(const Localization& texts, const std::string& address, std::string& message);
    // The start language: nothing when one is stored; else the system language (Belarusian read
    // as Russian) when the table knows it, else English.
    static void ChooseStartLanguage(Runtime& runtime, const std::string& systemLanguage);
    // Shows why the last game ended or could not start (empty: hides the notice).
    void ShowNotice(const std::string& text);

private:
    void OnShow();
    void LoadedGame();
    // Readies the kept world (WorldSaves::PrepareHosting) and hosts; a failure is told on the lobby.
    void StartHosting(bool continued);
    void StartDedicated(bool handOverPassword);
    bool StartJoining();
    void PlayClick();
    void SetStatus(const std::string& text);
    void Show(const Handle<GameObject>& panel, bool visible);
    static bool Visible(const Handle<GameObject>& panel);
    void WatchClient();
    void OnClientEnded();

    Handle<CustomNetworkManager> _manager;
    Handle<ServerDiscoveryMenu> _discovery;
    Handle<AudioSource> _audio;
    bool _joining = false;  // a join this menu started is under way
    std::uint64_t _noticeSerial = 0;  // the last lobby notice shown
    std::uint64_t _clientEndedSub = 0;
};

}  // namespace qs::game
