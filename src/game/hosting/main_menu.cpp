#include "game/hosting/main_menu.h"

#include "engine/app_lifecycle.h"
#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/input/input_state.h"
#include "engine/localization.h"
#include "engine/preferences.h"
#include "engine/runtime.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/ads/ads_services.h"
#include "game/ads/advertising_viewer.h"
#include "game/frontend/backdrop_camera.h"
#include "engine/transform.h"
#include "game/frontend/rate_us_panel.h"
#include "game/hosting/custom_network_manager.h"
#include "game/hosting/headless_session.h"
#include "game/hosting/lobby_notice.h"
#include "game/hosting/server_discovery_menu.h"
#include "game/hosting/world_saves.h"
#include "game/hosting/simple_password_authenticator.h"
#include "game/startup/config_loader.h"
#include "game/startup/scene_keyword.h"
#include "game/startup/server_settings_file.h"
#include "game/startup/transform_extender.h"
#include "game/startup/world_options.h"
#include "game/world/spawner_keyword.h"
#include "game/world/terrain_keyword.h"
#include "game/world/world_state.h"
#include "net/network_client.h"
#include "net/network_discovery.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace qs::game {

static_assert(WorldOptionOf(WorldOptionIndex::Cannibals).preference == std::string_view(SpawnerKeyword::CANNIBALS));
static_assert(WorldOptionOf(WorldOptionIndex::Birds).preference == std::string_view(SpawnerKeyword::BIRDS));
static_assert(WorldOptionOf(WorldOptionIndex::Wildlife).preference == std::string_view(SpawnerKeyword::WILDLIFE));
static_assert(WorldOptionOf(WorldOptionIndex::IslandSize).preference == std::string_view(TerrainKeyword::ISLAND_SIZE));

namespace {

// The settings file is logged once per run, at the first lobby visit: later visits see the
// same file, read once when the program started.
struct ServerSettingsLogged {
    bool done = false;
};

struct LobbyVisits {
    int count = 0;
};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A whole number as an address part is read: blanks around it and a sign allowed.
bool ParsePart(std::string_view text, long long& value) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return false;
    int v = 0;  // a 32-bit number, as the address check reads one
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    value = v;
    return true;
}

std::vector<std::string> Split(const std::string& text, char at) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == at) parts.emplace_back();
        else parts.back() += c;
    }
    return parts;
}

}  // namespace

CustomNetworkManager* MainMenu::networkManager() const { return _manager.Get(); }
ServerDiscoveryMenu* MainMenu::customDiscoveryMenu() const { return _discovery.Get(); }

// --- start

void MainMenu::Awake() {
    ChooseStartLanguage(runtime(), AdsServices::Of(runtime()).SystemLanguage());
    if (RateUsPanel* rate = rateUsPanel.Get()) rate->ShowRateUs();
}

void MainMenu::ChooseStartLanguage(Runtime& runtime, const std::string& systemLanguage) {
    Localization& table = Localization::Of(runtime);
    if (!runtime.prefs().GetString(Localization::LANGUAGE_KEY, "").empty()) return;
    const std::string wanted = systemLanguage == "Belarusian" ? "Russian" : systemLanguage;
    table.SetCurrentLanguage(table.HasLanguage(wanted) ? wanted : Localization::DEFAULT_LANGUAGE);
}

void MainMenu::Start() {
    Runtime& r = runtime();
    Setup();
    if (!LocalServerListRoot)
        if (GameObject* list = r.scenes().Find("ServerList")) LocalServerListRoot = list;
    if (!LocalServerListPanel)
        if (GameObject* root = LocalServerListRoot.Get(); root && root->transform().parent())
            LocalServerListPanel = &root->transform().parent()->gameObject();
    LoadWorldOptions();
    ConfigLoader::LoadConfig(r);
    for (auto* panel : {&LocalGamePanel, &LocalServerListPanel, &ServerGamePanel, &ConnectToServerlPanel,
                        &CancelConnectButton, &OptionsPanel, &AboutPanel, &clientPasswordPanel, &serverPasswordPanel,
                        &characterPanel})
        Show(*panel, false);
    _audio = GetComponent<AudioSource>();
    auto& input = r.Static<InputState>();
    input.cursorLocked = false;
    input.cursorVisible = true;
    WatchClient();
    // The reason the last game ended, told once by whichever lobby is open.
    ShowNotice(LobbyNotice::Of(r).text);
    _noticeSerial = LobbyNotice::Of(r).serial;
    LoadServerSettingsFile();
    r.log().Info("The lobby is open (visit {})", ++r.Static<LobbyVisits>().count);
}

void MainMenu::OnDestroy() {
    if (_clientEndedSub) net::NetworkClient::For(runtime()).onDisconnected.Unsubscribe(_clientEndedSub);
    _clientEndedSub = 0;
}

void MainMenu::Setup() {
    Runtime& r = runtime();
    auto* manager = dynamic_cast<CustomNetworkManager*>(net::NetworkManager::Of(r));
    if (!manager && !NetManagerPrefab.empty()) {
        manager = CustomNetworkManager::Create(r, NetManagerPrefab);
        if (manager && configureManager) configureManager(*manager);
    }
    if (!manager) {
        r.log().Error("The lobby has no network manager: nothing can be hosted or joined");
        return;
    }
    _manager = manager;
    _discovery = manager->GetComponent<ServerDiscoveryMenu>();
    if (ServerDiscoveryMenu* d = _discovery.Get(); d && d->ServerButton.empty()) d->ServerButton = serverEntryTemplate;
    manager->offlineScene = SceneKeyword::LOBBY;
    manager->onlineScene = SceneKeyword::GAME;
}

void MainMenu::LoadServerSettingsFile() {
    Runtime& r = runtime();
    const ServerSettingsFile& file = ServerSettingsFile::Of(r);
    if (auto& logged = r.Static<ServerSettingsLogged>(); !logged.done) {
        logged.done = true;
        file.LogTo(r.log(), SHOWING_MAIN_MENU);
    }
    if (!file.found) return;
    const std::pair<Handle<ui::Slider>*, WorldOptionIndex> sliders[] = {
        {&optionCannibalsAmount, WorldOptionIndex::Cannibals},
        {&optionBirdsAmount, WorldOptionIndex::Birds},
        {&optionWildLifeAmount, WorldOptionIndex::Wildlife},
        {&optionIslandSize, WorldOptionIndex::IslandSize},
    };
    for (const auto& [slider, option] : sliders)
        if (auto value = file.WorldOption(WorldOptionOf(option).preference))
            if (ui::Slider* s = slider->Get()) s->SetValue(*value);
    if (file.serverMode && obeyServerMode) StartDedicated(false);
}

// --- world options

void MainMenu::LoadWorldOptions() {
    Preferences& prefs = runtime().prefs();
    const std::pair<Handle<ui::Slider>*, WorldOptionIndex> sliders[] = {
        {&optionCannibalsAmount, WorldOptionIndex::Cannibals},
        {&optionBirdsAmount, WorldOptionIndex::Birds},
        {&optionWildLifeAmount, WorldOptionIndex::Wildlife},
        {&optionIslandSize, WorldOptionIndex::IslandSize},
    };
    for (const auto& [slider, option] : sliders)
        if (ui::Slider* s = slider->Get()) {
            const WorldOption& o = WorldOptionOf(option);
            s->SetValue(prefs.GetFloat(std::string(o.preference), o.defaultValue));  // its label follows
        }
}

void MainMenu::UpdateWorldOptions() {
    Preferences& prefs = runtime().prefs();
    const std::pair<Handle<ui::Slider>*, WorldOptionIndex> sliders[] = {
        {&optionCannibalsAmount, WorldOptionIndex::Cannibals},
        {&optionBirdsAmount, WorldOptionIndex::Birds},
        {&optionWildLifeAmount, WorldOptionIndex::Wildlife},
        {&optionIslandSize, WorldOptionIndex::IslandSize},
    };
    for (const auto& [slider, option] : sliders)
        if (ui::Slider* s = slider->Get()) prefs.SetFloat(std::string(WorldOptionOf(option).preference), s->value());
}

void MainMenu::SetServerMode(bool serverMode) { WorldState::SetDedicatedServer(runtime(), serverMode); }

// --- hosting

void MainMenu::HostGame() {
    PlayClick();
    Show(loadedMenu, true);
    Handle<MainMenu> self(this);
    AdvertisingViewer::Instance(runtime()).ShowSkipping(
        [self] {
            if (auto* m = self.Get()) m->OnShow();
        },
        {}, AdsCallPlaces::NewGameAd);
}

void MainMenu::OnShow() {
    runtime().log().Info("MainMenu HostGame");
    UpdateWorldOptions();
    SetServerMode(false);
    SetPassword();
    StartHosting(false);
}

void MainMenu::LoadingWorld() {
    Show(loadedMenu, true);
    Handle<MainMenu> self(this);
    auto go = [self] {
        if (auto* m = self.Get()) m->LoadedGame();
    };
    AdvertisingViewer::Instance(runtime()).ShowRewarded(go, go, go, AdsCallPlaces::LoadingAd);
}

void MainMenu::LoadedGame() {
    PlayClick();
    UpdateWorldOptions();
    SetServerMode(false);
    SetPassword();
    StartHosting(true);
}

void MainMenu::StartHosting(bool continued) {
    ServerDiscoveryMenu* discovery = _discovery.Get();
    if (std::string kept; !WorldSaves::PrepareHosting(runtime(), continued, kept)) {
        Show(loadedMenu, false);
        ShowNotice(Localization::Of(runtime()).Format("notice_host_failed", kept));
        return;
    }
    if (discovery && discovery->StartHost()) {
        auto* auth = _manager ? _manager->GetComponent<SimplePasswordAuthenticator>() : nullptr;
        runtime().log().Info("{}", HeadlessSession::JoinLine(runtime(), "Hosting", "", auth && !auth->password.empty()));
        return;
    }
    Show(loadedMenu, false);
    const std::string why = _manager ? _manager->lastStartError() : "there is no network manager";
    ShowNotice(Localization::Of(runtime()).Format("notice_host_failed", why));
}

void MainMenu::StartServer() {
    PlayClick();
    StartDedicated(true);
}

void MainMenu::StartDedicated(bool handOverPassword) {
    UpdateWorldOptions();
    SetServerMode(true);
    // A password typed in the lobby is the server's; one from server.config's start keeps the
    // authenticator's configured password.
    if (handOverPassword) SetPassword();
    ServerDiscoveryMenu* discovery = _discovery.Get();
    // A server continues the kept world, as a dedicated server does.
    if (std::string kept; !WorldSaves::PrepareHosting(runtime(), true, kept)) {
        SetServerMode(false);
        ShowNotice(Localization::Of(runtime()).Format("notice_server_failed", kept));
        return;
    }
    if (discovery && discovery->StartServer()) return;
    SetServerMode(false);
    const std::string why = _manager ? _manager->lastStartError() : "there is no network manager";
    ShowNotice(Localization::Of(runtime()).Format("notice_server_failed", why));
}

// --- joining

void MainMenu::FindGame() {
    PlayClick();
    Show(serverPasswordPanel, false);
    if (Visible(LocalServerListPanel)) {
        Show(LocalServerListPanel, false);
        return;
    }
    if (GameObject* root = LocalServerListRoot.Get()) TransformExtender::DestroyAllChildren(*root);
    Show(LocalServerListPanel, true);
    Setup();
    if (ServerDiscoveryMenu* discovery = _discovery.Get()) discovery->StartDiscovery(LocalServerListRoot.Get());
}

void MainMenu::JoinGame() {
    PlayClick();
    SetServerMode(false);
    SetPassword();
    CustomNetworkManager* manager = _manager.Get();
    if (!manager) return;
    const std::string typed = serverAddressInput ? serverAddressInput->text() : std::string();
    if (typed.empty()) {
        StartJoining();
        return;
    }
    if (!isAddressValid(typed)) return;
    // The parts as numbers, as the check read them: " 10.0.0.01" dials 10.0.0.1.
    std::string address;
    for (const std::string& part : Split(typed, '.')) {
        long long v = 0;
        ParsePart(part, v);
        address += (address.empty() ? "" : ".") + std::to_string(v);
    }
    manager->networkAddress = address;
    if (StartJoining()) Show(CancelConnectButton, true);
}

bool MainMenu::StartJoining() {
    CustomNetworkManager* manager = _manager.Get();
    if (!manager) return false;
    if (!manager->StartClient()) {
        SetStatus(Localization::Of(runtime()).Format("notice_join_failed", manager->lastStartError()));
        return false;
    }
    _joining = true;
    return true;
}

void MainMenu::ConnectIP() {
    if (serverAddressInput && !serverAddressInput->text().empty()) {
        JoinGame();
        return;
    }
    ServerDiscoveryMenu* discovery = _discovery.Get();
    if (!discovery) return;
    auto it = discovery->discoveredServers.find(currentServerID);
    if (it != discovery->discoveredServers.end()) JoinGameFromServerButton(it->second);
}

void MainMenu::JoinGameFromServerButton(const net::ServerResponse& server) {
    PlayClick();
    SetServerMode(false);
    SetPassword();
    CustomNetworkManager* manager = _manager.Get();
    if (!manager) return;
    manager->networkAddress = server.host;
    if (server.port) manager->networkPort = server.port;
    StartJoining();
}

void MainMenu::CancelConnection() {
    SetStatus(Localization::Of(runtime()).Get("status_cancelling"));
    _joining = false;
    if (CustomNetworkManager* manager = _manager.Get()) manager->StopClient();
    Show(CancelConnectButton, false);
}

void MainMenu::CallTimeout() {
    Show(CancelConnectButton, false);
    if (ui::Text* label = ErrorInAddress.Get()) label->text += Localization::Of(runtime()).Get("status_timed_out");
}

void MainMenu::WatchClient() {
    Handle<MainMenu> self(this);
    _clientEndedSub = net::NetworkClient::For(runtime()).onDisconnected.Subscribe([self] {
        if (auto* m = self.Get()) m->OnClientEnded();
    });
}

void MainMenu::OnClientEnded() {
    if (!_joining) return;
    _joining = false;
    // A join that never reached the server timed out; the network manager tells every ending.
    if (CustomNetworkManager* manager = _manager.Get(); manager && !manager->reachedServer()) CallTimeout();
    Show(CancelConnectButton, false);
}

bool MainMenu::isAddressValid(const std::string& address) {
    std::string message;
    const bool valid = CheckAddress(Localization::Of(runtime()), address, message);
    SetStatus(message);
    return valid;
}

bool MainMenu::CheckAddress(const Localization& texts, const std::string& address, std::string& message) {
    const std::vector<std::string> parts = Split(address, '.');
    if (parts.size() != 4) {
        message = texts.Get("address_four_parts");
        return false;
    }
    int good = 0;
    for (const std::string& part : parts) {
        long long v = 0;
        if (!ParsePart(part, v))
            message = texts.Format("address_not_number", part);
        else if (v < 0 || v > 255)
            message = texts.Format("address_not_in_range", part);
        else
            ++good;
    }
    if (good < 4) return false;
    message = texts.Get("status_connecting");
    return true;
}

// --- passwords

void MainMenu::SetPassword() {
    CustomNetworkManager* manager = _manager.Get();
    auto* auth = manager ? manager->GetComponent<SimplePasswordAuthenticator>() : nullptr;
    if (!auth) return;
    // The last visible field wins; with none visible the password stays as it was.
    for (auto* field : {&serverPasswordInput, &serverPasswordInput2, &clientPasswordInput, &clientPasswordInput2}) {
        ui::InputField* f = field->Get();
        Transform* row = f ? f->transform().parent() : nullptr;
        Transform* panel = row ? row->parent() : nullptr;
        if (panel && panel->gameObject().activeInHierarchy()) auth->password = f->text();
    }
}

void MainMenu::ShowClientPasswordPanel() { Show(clientPasswordPanel, !Visible(clientPasswordPanel)); }
void MainMenu::ShowServerPasswordPanel() { Show(serverPasswordPanel, !Visible(serverPasswordPanel)); }

// --- panels

void MainMenu::ToggleLocalGamePanel() {
    PlayClick();
    const bool open = !Visible(LocalGamePanel);
    Show(LocalGamePanel, open);
    Show(serverPasswordPanel, open);
    if (!open) return;
    for (auto* panel : {&ConnectToServerlPanel, &ServerGamePanel, &MainPanel, &clientPasswordPanel}) Show(*panel, false);
}

void MainMenu::ToggleServerGamePanel() {
    PlayClick();
    const bool open = !Visible(ServerGamePanel);
    Show(ServerGamePanel, open);
    Show(serverPasswordPanel, open);
    if (!open) return;
    for (auto* panel : {&LocalServerListPanel, &LocalGamePanel, &MainPanel, &clientPasswordPanel}) Show(*panel, false);
}

void MainMenu::ToggleConnectToServerPanel() {
    PlayClick();
    Show(ConnectToServerlPanel, !Visible(ConnectToServerlPanel));
}

void MainMenu::ToggleOptionsPanel() {
    PlayClick();
    const bool open = !Visible(OptionsPanel);
    Show(OptionsPanel, open);
    if (!open) return;
    for (auto* panel : {&AboutPanel, &serverPasswordPanel, &clientPasswordPanel}) Show(*panel, false);
}

void MainMenu::ToggleAboutPanel() {
    PlayClick();
    const bool open = !Visible(AboutPanel);
    Show(AboutPanel, open);
    if (!open) return;
    for (auto* panel : {&OptionsPanel, &serverPasswordPanel, &clientPasswordPanel}) Show(*panel, false);
}

void MainMenu::BackToMainPanel() {
    Show(MainPanel, true);
    for (auto* panel : {&LocalGamePanel, &LocalServerListPanel, &ServerGamePanel, &ConnectToServerlPanel}) Show(*panel, false);
    PlayClick();
    Show(serverPasswordPanel, false);
    Show(clientPasswordPanel, false);
}

void MainMenu::OnHover() {
    if (AudioSource* a = _audio.Get(); a && ButtonHighlight) a->PlayOneShot(ButtonHighlight);
}

void MainMenu::Quit() {
    PlayClick();
    AppLifecycle::Of(runtime()).Quit();
}

void MainMenu::ShowCharacterPanel(bool open) {
    PlayClick();
    Show(characterPanel, open);
    Show(MainPanel, !open);
    BackdropCamera* camera = backdropCamera.Get();
    if (!camera) return;
    if (!open || !carouselStage) {
        camera->ShowDrift();
        return;
    }
    // Where the stage stands now: it settles onto the ground after the lobby opens.
    const Transform& stage = carouselStage->transform();
    const glm::vec3 out = stage.rotation() * glm::vec3(0, 0, 1);
    const glm::vec3 front = stage.position() + out * carouselRadius;
    camera->ShowCarousel(front + out * 4.6f + glm::vec3(0, 1.5f, 0), front + glm::vec3(0, 1.0f, 0));
}

void MainMenu::AskToQuit() { Show(completionWarning, true); }
void MainMenu::CancelQuit() {
    PlayClick();
    Show(completionWarning, false);
}

// --- every frame

void MainMenu::Update() {
    Runtime& r = runtime();
    if (const LobbyNotice& notice = LobbyNotice::Of(r); notice.serial != _noticeSerial) {
        _noticeSerial = notice.serial;
        ShowNotice(notice.text);
    }
    // The Back key (Escape on a desktop) goes back a panel, and from the main panel asks to quit.
    if (!r.Static<InputState>().GetKeyDown(Key::Escape)) return;
    if (Visible(completionWarning)) {
        CancelQuit();
        return;
    }
    if (Visible(characterPanel)) {
        ShowCharacterPanel(false);
        return;
    }
    const bool elsewhere = Visible(LocalGamePanel) || Visible(LocalServerListPanel) || Visible(ServerGamePanel) ||
                           Visible(ConnectToServerlPanel) || Visible(OptionsPanel) || Visible(AboutPanel);
    if (elsewhere) {
        Show(OptionsPanel, false);
        Show(AboutPanel, false);
        BackToMainPanel();
    } else {
        AskToQuit();
    }
}

// --- helpers

void MainMenu::ShowNotice(const std::string& text) {
    if (ui::Text* label = noticeLabel.Get()) label->text = text;
    Show(noticePanel, !text.empty());
}

void MainMenu::SetStatus(const std::string& text) {
    if (ui::Text* label = ErrorInAddress.Get()) label->text = text;
}

void MainMenu::PlayClick() {
    if (AudioSource* a = _audio.Get(); a && ButtonClick) a->PlayOneShot(ButtonClick);
}

void MainMenu::Show(const Handle<GameObject>& panel, bool visible) {
    GameObject* p = panel.Get();
    if (!p || p->activeSelf() == visible) return;
    p->SetActive(visible);
    // What the player opened, for whoever follows the lobby in its log (and the window's tests).
    if (visible) runtime().log().Info("Lobby: {} open", p->name());
}

bool MainMenu::Visible(const Handle<GameObject>& panel) {
    GameObject* p = panel.Get();
    return p && p->activeSelf();
}

}  // namespace qs::game
