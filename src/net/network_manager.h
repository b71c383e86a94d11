// The network manager: one component on an object that survives scene loads, which starts and
// stops the three modes (host, server only, client), switches between the offline scene and the
// online scene, runs the authenticator on every connection, and creates a player per client
// from the player template unless a subclass does that itself.
#pragma once

#include "engine/component.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "net/network_authenticator.h"
#include "net/transport.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qs::net {

class NetworkConnection;

enum class NetworkManagerMode : std::uint8_t { Offline, ServerOnly, ClientOnly, Host };

struct NetworkManagerSettings {
    std::string networkAddress = "localhost";  // where a client connects
    std::uint16_t networkPort = 7777;          // UDP port the server listens on and clients dial
};

class NetworkManager : public Component {
public:
    std::string networkAddress = NetworkManagerSettings{}.networkAddress;
    std::uint16_t networkPort = NetworkManagerSettings{}.networkPort;
    std::string offlineScene;    // loaded when every mode has stopped; empty: stay
    std::string onlineScene;     // loaded when a mode starts; empty: stay
    std::string playerTemplate;  // networked template of each client's player
    bool autoCreatePlayer = true;  // false: the game makes players itself (a handshake)
    Handle<NetworkAuthenticator> authenticator;
    std::shared_ptr<TransportProvider> transport;  // null: ENet with default settings

    // The manager of this runtime (the first one awake), or null.
    static NetworkManager* Of(Runtime& runtime);

    bool StartServer();
    bool StartClient();
    bool StartHost();
    void StopServer();
    void StopClient();
    void StopHost();
    NetworkManagerMode mode() const { return _mode; }
    // Why the last StartServer, StartHost or StartClient failed ("cannot listen on UDP port 7777
    // (in use?)"); empty after one that worked.
    const std::string& lastStartError() const { return _lastStartError; }
    bool isNetworkActive() const { return _mode != NetworkManagerMode::Offline; }

    void Awake() override;
    void OnDestroy() override;

    // Overridable steps; a subclass calls the base first.
    virtual void OnStartServer() {}
    virtual void OnStopServer() {}
    virtual void OnStartClient() {}
    virtual void OnStopClient() {}
    virtual void OnServerConnect(NetworkConnection& connection);     // authenticated
    virtual void OnServerDisconnect(NetworkConnection& /*connection*/) {}
    virtual void OnServerReady(NetworkConnection& connection);
    virtual void OnServerAddPlayer(NetworkConnection& connection);
    virtual void OnClientConnect(NetworkConnection& /*connection*/) {}  // authenticated
    virtual void OnClientDisconnect();

private:
    TransportProvider& Transport();
    void ServerConnected(NetworkConnection& connection);
    void ClientConnected(NetworkConnection& connection);
    void SceneLoaded(Scene& scene);
    void StartLocalClient();
    void ReturnOffline();

    NetworkManagerMode _mode = NetworkManagerMode::Offline;
    std::string _lastStartError;
    bool _serverStarted = false, _clientStarted = false;
    bool _waitingForOnlineScene = false;
    SubscriptionId _sceneSub = 0, _serverConnSub = 0, _serverDiscSub = 0, _serverReadySub = 0;
    SubscriptionId _clientConnSub = 0, _clientDiscSub = 0;
    SubscriptionId _authServerSub = 0, _authClientSub = 0;
    Handle<NetworkAuthenticator> _subscribedAuthenticator;
};

}  // namespace qs::net
