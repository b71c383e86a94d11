// The game's side of LAN discovery, on the network manager object: it starts hosting or serving
// together with advertising, starts a search, keeps one answer per server id, and fills the
// server browser window with one entry per discovered server.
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
    SubscriptionId _foundSub = 0;
    Handle<net::NetworkDiscovery> _subscribed;
};

}  // namespace qs::game
