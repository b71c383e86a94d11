#include "net/network_manager.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "net/core_messages.h"
#include "net/enet_transport.h"
#include "net/network_client.h"
#include "net/network_server.h"

namespace qs::net {
namespace {

// Held once per runtime, so separate runtimes in one process each have their own manager.
struct ManagerSlot {
    NetworkManager* manager = nullptr;
};

}  // namespace

NetworkManager* NetworkManager::Of(Runtime& runtime) { return runtime.Static<ManagerSlot>().manager; }

void NetworkManager::Awake() {
    Runtime& r = runtime();
    auto& slot = r.Static<ManagerSlot>();
    // A second manager, for instance from reloading the scene that contains one, removes its whole
    // game object before it subscribes to anything.
    if (slot.manager && slot.manager != this) {
        r.log().Warning("A network manager exists already; the one on {} is removed", gameObject().name());
        qs::Destroy(&gameObject());
        return;
    }
    slot.manager = this;
    r.scenes().DontDestroyOnLoad(gameObject());
    _sceneSub = r.scenes().sceneLoaded.Subscribe([this](Scene& s) { SceneLoaded(s); });
    NetworkServer& server = NetworkServer::For(r);
    _serverConnSub = server.onConnected.Subscribe([this](NetworkConnection& c) { ServerConnected(c); });
    _serverDiscSub = server.onDisconnected.Subscribe([this](NetworkConnection& c) { OnServerDisconnect(c); });
    _serverReadySub = server.onReady.Subscribe([this](NetworkConnection& c) { OnServerReady(c); });
    NetworkClient& client = NetworkClient::For(r);
    _clientConnSub = client.onConnected.Subscribe([this](NetworkConnection& c) { ClientConnected(c); });
    _clientDiscSub = client.onDisconnected.Subscribe([this] {
        // StopClient clears the flag before it disconnects, so only a disconnect that was not
        // asked for here leads to OnClientDisconnect.
        if (_clientStarted) OnClientDisconnect();
    });
}

void NetworkManager::OnDestroy() {
    Runtime& r = runtime();
    auto& slot = r.Static<ManagerSlot>();
    // A rejected duplicate stops here; otherwise it would clear the slot of the manager still in
    // use.
    if (slot.manager != this) return;
    StopHost();
    r.scenes().sceneLoaded.Unsubscribe(_sceneSub);
    NetworkServer& server = NetworkServer::For(r);
    server.onConnected.Unsubscribe(_serverConnSub);
    server.onDisconnected.Unsubscribe(_serverDiscSub);
    server.onReady.Unsubscribe(_serverReadySub);
    NetworkClient& client = NetworkClient::For(r);
    client.onConnected.Unsubscribe(_clientConnSub);
    client.onDisconnected.Unsubscribe(_clientDiscSub);
    if (auto* a = _subscribedAuthenticator.Get()) {
        a->onServerAuthenticated.Unsubscribe(_authServerSub);
        a->onClientAuthenticated.Unsubscribe(_authClientSub);
    }
    slot.manager = nullptr;
}

TransportProvider& NetworkManager::Transport() {
    // Created on first use and kept in the public field, so later starts share it. A transport of
    // the game's own must be set before the first start.
    if (!transport) transport = std::make_shared<EnetTransportProvider>();
    return *transport;
}

namespace {
// Subscribes only when the authenticator differs from the one already subscribed, so restarting a
// mode does not make each authentication call its handler twice. Two null handles count as equal.
template <class A>
void SubscribeOnce(Handle<NetworkAuthenticator>& subscribed, const Handle<NetworkAuthenticator>& wanted, A&& subscribe) {
    if (subscribed.Get() == wanted.Get()) return;
    subscribed = wanted;
    if (wanted) subscribe(*wanted.Get());
}
}  // namespace

bool NetworkManager::StartServer() {
    Runtime& r = runtime();
    if (_serverStarted) {
        _lastStartError = "the server is already running";
        r.log().Warning("The server is already running");
        return false;
    }
    NetworkServer& server = NetworkServer::For(r);
    std::string error;
    if (!server.Listen(r, Transport(), networkPort, error)) {
        _lastStartError = error;
        r.log().Error("Server could not start on port {}: {}", networkPort, error);
        return false;
    }
    _lastStartError.clear();
    _serverStarted = true;
    _mode = _clientStarted ? NetworkManagerMode::Host : NetworkManagerMode::ServerOnly;
    SubscribeOnce(_subscribedAuthenticator, authenticator, [this](NetworkAuthenticator& a) {
        _authServerSub = a.onServerAuthenticated.Subscribe([this](NetworkConnection& c) { OnServerConnect(c); });
        _authClientSub = a.onClientAuthenticated.Subscribe([this](NetworkConnection& c) { OnClientConnect(c); });
    });
    if (auto* a = authenticator.Get()) a->OnStartServer();
    OnStartServer();
    SceneManager& scenes = r.scenes();
    if (!onlineScene.empty() && (scenes.ActiveName() != onlineScene || scenes.IsLoadPending())) {
        _waitingForOnlineScene = true;
        scenes.LoadScene(onlineScene);
    } else {
        server.SpawnSceneObjects(scenes.Active());
    }
    return true;
}

bool NetworkManager::StartHost() {
    if (!StartServer()) return false;
    // StartServer sees no client yet and sets ServerOnly. SceneLoaded looks for Host to know that
    // a local client is still to be started.
    _mode = NetworkManagerMode::Host;
    if (!_waitingForOnlineScene) StartLocalClient();
    return true;
}

void NetworkManager::StartLocalClient() {
    Runtime& r = runtime();
    if (!NetworkClient::For(r).ConnectLocal(r, NetworkServer::For(r).AttachLocalClient())) {
        r.log().Error("The host's own client could not start");
        return;
    }
    _clientStarted = true;
    if (auto* a = authenticator.Get()) a->OnStartClient();
    OnStartClient();
}

bool NetworkManager::StartClient() {
    Runtime& r = runtime();
    if (_clientStarted) {
        _lastStartError = "the client is already running";
        r.log().Warning("The client is already running");
        return false;
    }
    std::string error;
    if (!NetworkClient::For(r).Connect(r, Transport(), networkAddress, networkPort, error)) {
        _lastStartError = error;
        r.log().Error("Client could not start: {}", error);
        return false;
    }
    _lastStartError.clear();
    _clientStarted = true;
    _mode = NetworkManagerMode::ClientOnly;
    SubscribeOnce(_subscribedAuthenticator, authenticator, [this](NetworkAuthenticator& a) {
        _authServerSub = a.onServerAuthenticated.Subscribe([this](NetworkConnection& c) { OnServerConnect(c); });
        _authClientSub = a.onClientAuthenticated.Subscribe([this](NetworkConnection& c) { OnClientConnect(c); });
    });
    if (auto* a = authenticator.Get()) a->OnStartClient();
    OnStartClient();
    return true;
}

// Does nothing when no client runs, so it can be called from any state. OnStopClient runs before
// the mode changes and still sees the old one.
void NetworkManager::StopClient() {
    if (!_clientStarted) return;
    _clientStarted = false;
    if (auto* a = authenticator.Get()) a->OnStopClient();
    NetworkClient::For(runtime()).Disconnect();
    OnStopClient();
    _mode = _serverStarted ? NetworkManagerMode::ServerOnly : NetworkManagerMode::Offline;
    // A host whose server keeps running stays in its scene.
    if (_mode == NetworkManagerMode::Offline) ReturnOffline();
}

void NetworkManager::StopServer() {
    if (!_serverStarted) return;
    _serverStarted = false;
    // Drops a start still waiting for its scene, so a later load does not bring up a local client.
    _waitingForOnlineScene = false;
    if (auto* a = authenticator.Get()) a->OnStopServer();
    NetworkServer::For(runtime()).Shutdown();
    OnStopServer();
    _mode = _clientStarted ? NetworkManagerMode::ClientOnly : NetworkManagerMode::Offline;
    if (_mode == NetworkManagerMode::Offline) ReturnOffline();
}

// The client goes first, while its server still runs, so the mode passes through ServerOnly and
// the offline scene is requested once, by StopServer.
void NetworkManager::StopHost() {
    StopClient();
    StopServer();
}

void NetworkManager::OnClientDisconnect() { StopClient(); }

void NetworkManager::ReturnOffline() {
    SceneManager& scenes = runtime().scenes();
    if (!offlineScene.empty() && (scenes.ActiveName() != offlineScene || scenes.IsLoadPending())) scenes.LoadScene(offlineScene);
}

void NetworkManager::ServerConnected(NetworkConnection& c) {
    if (auto* a = authenticator.Get()) {
        // The connection stays unauthenticated for now; OnServerConnect follows when the
        // authenticator raises onServerAuthenticated.
        a->OnServerAuthenticate(c);
        return;
    }
    c.SetAuthenticated(true);
    OnServerConnect(c);
}

void NetworkManager::ClientConnected(NetworkConnection& c) {
    if (auto* a = authenticator.Get()) {
        a->OnClientAuthenticate(c);
        return;
    }
    c.SetAuthenticated(true);
    OnClientConnect(c);
}

void NetworkManager::OnServerConnect(NetworkConnection& c) {
    SceneMessage msg;
    // Names the online scene even while the server is still loading it, so an early client is not
    // sent to the scene being left.
    msg.sceneName = onlineScene.empty() ? runtime().scenes().ActiveName() : onlineScene;
    c.Send(msg);
}

void NetworkManager::OnServerReady(NetworkConnection& c) {
    // The identity check keeps a client that reports ready again from getting a second player.
    if (autoCreatePlayer && !playerTemplate.empty() && !c.identity()) OnServerAddPlayer(c);
}

void NetworkManager::OnServerAddPlayer(NetworkConnection& c) {
    Runtime& r = runtime();
    GameObject* player = r.templates().Instantiate(playerTemplate, r.scenes().Active());
    if (!player) return;
    // A refused player belongs to no connection, so it is destroyed rather than left in the scene.
    if (!NetworkServer::For(r).AddPlayerForConnection(c, *player)) qs::Destroy(player);
}

void NetworkManager::SceneLoaded(Scene& scene) {
    // With an online scene set, other scenes are ignored; with none, each scene loaded while the
    // server runs has its objects spawned.
    if (!_serverStarted || (!onlineScene.empty() && scene.name() != onlineScene)) return;
    NetworkServer::For(runtime()).SpawnSceneObjects(scene);
    if (_waitingForOnlineScene) {
        _waitingForOnlineScene = false;
        // Starts the client StartHost held back, after the scene objects are spawned. The flag
        // check avoids a second start if one already runs.
        if (_mode == NetworkManagerMode::Host && !_clientStarted) StartLocalClient();
    }
}

}  // namespace qs::net
