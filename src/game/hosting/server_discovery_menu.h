// The game's side of LAN discovery, on the network manager object: it starts hosting or serving
// together with advertising, starts a search, keeps one answer per server id, and fills the
// server browser window with one entry per discovered server. Anyone on the network can answer,
// so the list is bounded and forgets servers that went quiet.
#pragma once

#include "engine/component.h"
#include "engine/object.h"
#include "net/network_discovery.h"

#include <cstdint>
#include <map>
#include <string>

namespace qs {
class GameObject;
}

namespace qs::game {

class ServerDiscoveryMenu : public Component {
public:
    std::string ServerButton;                // template of one list entry (carries a ServerConnectButton)
    Handle<GameObject> ServerBrowserWindow;  // the entries are its children
    std::map<std::int64_t, net::ServerResponse> discoveredServers;
    Handle<net::NetworkDiscovery> networkDiscovery;  // null: the one on this object
    static constexpr std::size_t MAX_LISTED_SERVERS = 256;
    std::size_t maxServers = MAX_LISTED_SERVERS;  // entries kept; answers of further servers are ignored while full
    float forgetAfter = 10;  // seconds of real time after a server's last answer before its entry goes

    bool StartHost();
    bool StartServer();
    void StartDiscovery(GameObject* window);
    void OnDiscoveredServer(const net::ServerResponse& answer);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    net::NetworkDiscovery* Discovery();
    void Advertise();
    void ClearList();
    void ForgetQuietServers();
    void SyncWindow(GameObject& window);
    std::map<std::int64_t, double> _heardAt;  // real seconds of each listed server's last answer
    bool _windowStale = false;                // the window's entries differ from the list
    bool _fullReported = false;               // the full list was logged since it last had room
    SubscriptionId _foundSub = 0;
    Handle<net::NetworkDiscovery> _subscribed;
};

}  // namespace qs::game
