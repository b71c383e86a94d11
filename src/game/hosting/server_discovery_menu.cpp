/*
 * Keeps a bounded map of discovery answers and mirrors it into the browser window. Answers arrive
 * through the subscription made in Discovery() and update both the map and the time each server
 * was last heard. Update() then drops quiet servers and touches the window only while _windowStale
 * is set. Hosting and serving clear the list first and advertise only after the manager has
 * started.
 */
#include "game/hosting/server_discovery_menu.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/hosting/server_connect_button.h"
#include "net/network_client.h"
#include "net/network_manager.h"
#include "net/network_server.h"

#include <set>

namespace qs::game {

// Finds the component on first use. _subscribed remembers which one is being listened to, so
// repeated calls with the same component add no second subscription.
net::NetworkDiscovery* ServerDiscoveryMenu::Discovery() {
    if (!networkDiscovery) networkDiscovery = GetComponent<net::NetworkDiscovery>();
    net::NetworkDiscovery* d = networkDiscovery.Get();
    if (d && _subscribed.Get() != d) {
        _subscribed = d;
        // The callback holds a handle rather than a bare pointer, so an answer arriving after this
        // menu is gone is dropped.
        _foundSub = d->onServerFound.Subscribe([self = Handle<ServerDiscoveryMenu>(this)](const net::ServerResponse& r) {
            if (auto* m = self.Get()) m->OnDiscoveredServer(r);
        });
    }
    return d;
}

void ServerDiscoveryMenu::Awake() { Discovery(); }

void ServerDiscoveryMenu::OnDestroy() {
    if (auto* d = _subscribed.Get()) d->onServerFound.Unsubscribe(_foundSub);
}

void ServerDiscoveryMenu::Advertise() {
    net::NetworkDiscovery* d = Discovery();
    if (!d) {
        runtime().log().Warning("No LAN discovery on {}: the server is not advertised", gameObject().name());
        return;
    }
    // Any running search ends before advertising begins. The port comes from the server itself,
    // which is why callers start the manager first.
    d->StopDiscovery();
    d->AdvertiseServer(net::NetworkServer::For(runtime()).port());
}

// The two maps share their keys and must be emptied together. The stale mark makes the next sync
// remove the old entries from the window.
void ServerDiscoveryMenu::ClearList() {
    discoveredServers.clear();
    _heardAt.clear();
    _windowStale = true;
    _fullReported = false;
}

bool ServerDiscoveryMenu::StartHost() {
    ClearList();
    net::NetworkManager* manager = net::NetworkManager::Of(runtime());
    if (!manager || !manager->StartHost()) return false;
    Advertise();
    return true;
}

bool ServerDiscoveryMenu::StartServer() {
    ClearList();
    net::NetworkManager* manager = net::NetworkManager::Of(runtime());
    if (!manager || !manager->StartServer()) return false;
    Advertise();
    return true;
}

void ServerDiscoveryMenu::StartDiscovery(GameObject* window) {
    ServerBrowserWindow = window;
    ClearList();
    if (net::NetworkDiscovery* d = Discovery()) d->StartDiscovery();
}

void ServerDiscoveryMenu::OnDiscoveredServer(const net::ServerResponse& answer) {
    // Only an unknown id is held to the limit; a listed server still refreshes its answer and its
    // time when the list is full.
    if (!discoveredServers.count(answer.serverId)) {
        if (discoveredServers.size() >= maxServers) {
            if (!_fullReported)
                runtime().log().Warning(
                    "LAN discovery: {} servers listed; further servers are ignored until some go quiet",
                    discoveredServers.size());
            _fullReported = true;
            return;
        }
        _windowStale = true;
    }
    discoveredServers[answer.serverId] = answer;
    _heardAt[answer.serverId] = runtime().clock().realtimeSinceStartup();
}

void ServerDiscoveryMenu::ForgetQuietServers() {
    const double now = runtime().clock().realtimeSinceStartup();
    for (auto it = _heardAt.begin(); it != _heardAt.end();) {
        // With forgetAfter at 10, a server last heard at 100.0 is kept at 110.0 and dropped at
        // 110.5.
        if (now - it->second <= forgetAfter) {
            ++it;
            continue;
        }
        discoveredServers.erase(it->first);
        it = _heardAt.erase(it);
        _windowStale = true;
        // There is room again, so the next overflow may be logged once more.
        _fullReported = false;
    }
}

void ServerDiscoveryMenu::Update() {
    Runtime& r = runtime();
    const bool serverActive = net::NetworkServer::For(r).active();
    // Advertising lasts as long as the server does.
    if (auto* d = networkDiscovery.Get(); d && d->isAdvertising() && !serverActive) d->StopAdvertising();
    // While a server or client is active the list stands still: nothing ages and the window is not
    // synced.
    if (!net::NetworkManager::Of(r) || serverActive || net::NetworkClient::For(r).active()) return;
    ForgetQuietServers();
    if (GameObject* window = ServerBrowserWindow.Get(); window && _windowStale) SyncWindow(*window);
}

// One entry per listed server: entries of forgotten servers go, new servers get one.
void ServerDiscoveryMenu::SyncWindow(GameObject& window) {
    Runtime& r = runtime();
    std::set<std::int64_t> listed;
    for (Transform* child : window.transform().children()) {
        GameObject& entry = child->gameObject();
        auto* b = entry.GetComponent<ServerConnectButton>();
        // Children that are not server entries are left alone.
        if (!b || entry.isDestroyed()) continue;
        if (discoveredServers.count(b->serverID))
            listed.insert(b->serverID);
        else
            qs::Destroy(&entry);
    }
    for (const auto& [id, answer] : discoveredServers) {
        if (listed.count(id)) continue;
        GameObject* entry =
            r.templates().Instantiate(ServerButton, window.scene(), {}, {1, 0, 0, 0}, &window.transform());
        if (!entry) return;  // the template is missing; the registry said so
        auto* button = entry->GetComponent<ServerConnectButton>();
        if (!button) {
            r.log().Error("Server list entry {} has no ServerConnectButton", ServerButton);
            qs::Destroy(entry);
            return;
        }
        button->serverID = id;
        button->hostName = answer.host;
    }
    // Reached only when each listed server has its entry. The early returns above leave the flag
    // set, so the next Update() tries again.
    _windowStale = false;
}

}  // namespace qs::game
