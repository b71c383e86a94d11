// A runtime in the window's lobby (the main menu without its island backdrop) for tests, beside
// the game sessions of spine_session.h: it joins the same in-memory network, so a lobby can host,
// serve or join what the session's runtimes run. Header-only, like the session.
#pragma once

#include "engine/game_object.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "game/ads/ads_services.h"
#include "game/hosting/main_menu.h"
#include "game/scenes/lobby_scene.h"
#include "game/startup/server_settings_file.h"
#include "support/spine_session.h"

#include <functional>
#include <string>

namespace qs::test {

struct LobbyOptions {
    std::string serverConfig;      // the text of server.config; empty: there is none
    bool obeyServerMode = true;
    std::string dataDir;           // empty: preferences in memory, no saves
    std::function<void(Runtime&)> beforeLobby;  // preferences, languages, ...
};

// Adds a runtime to `s` whose lobby is the real main menu, with the game's network manager on
// the session's network, and steps it into the lobby. The runtime's own MainMenu is `Menu(t)`.
inline TestRuntime& AddLobby(SpineSession& s, const std::string& name, const LobbyOptions& o = {}) {
    TestRuntime& t = s.group.Add(name, o.dataDir);
    Runtime& r = *t.runtime;
    game::GameContentSettings content;
    content.workerThreads = 1;
    content.visibleChunkDistance = 1;
    content.initialChunkDistance = 0;
    content.seed = s.seed;
    game::RegisterGameContent(r, content);
    game::LobbySceneSettings lobby;
    lobby.backdrop = false;
    lobby.obeyServerMode = o.obeyServerMode;
    game::RegisterLobbyScene(r, lobby);
    game::ServerSettingsFile file;
    file.path = "/test/server.config";
    if (!o.serverConfig.empty()) file = game::ServerSettingsFile::Parse(o.serverConfig, "/test/server.config");
    game::ServerSettingsFile::Install(r, file);
    game::AdsServices::Of(r).systemLanguage = [] { return std::string("English"); };
    if (o.beforeLobby) o.beforeLobby(r);
    // The manager first, on the session's network: the lobby finds it instead of making one.
    game::CustomNetworkManager* m = game::CustomNetworkManager::Create(r, game::GameTemplates::NETWORK_MANAGER);
    m->transport = s.transport ? s.transport : s.network;
    m->networkPort = 0;
    if (auto* d = m->GetComponent<net::NetworkDiscovery>()) {
        d->settings.port = s.discoveryPort;
        d->settings.broadcastAddress = "127.255.255.255";
    }
    r.scenes().LoadScene(game::SceneKeyword::LOBBY);
    t.Step(2);
    return t;
}

inline game::MainMenu& Menu(TestRuntime& t) { return *t->scenes().FindObjectOfType<game::MainMenu>(); }
inline const std::string& LabelText(const Handle<ui::Text>& label) { return label->text; }
inline void Type(const Handle<ui::InputField>& field, const std::string& text) { field->SetText(text); }

}  // namespace qs::test
