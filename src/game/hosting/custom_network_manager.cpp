#include "game/hosting/custom_network_manager.h"

#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/runtime.h"
#include "game/frontend/character_select.h"
#include "game/hosting/lobby_notice.h"
#include "game/player/network_character_model.h"
#include "game/hosting/server_discovery_menu.h"
#include "game/hosting/simple_password_authenticator.h"
#include "game/world/world_choice_message.h"
#include "game/world/world_state.h"
#include "net/network_client.h"
#include "net/enet_transport.h"
#include "net/network_connection.h"
#include "net/network_discovery.h"
#include "net/network_server.h"
#include "voxel/voxel_world.h"

namespace qs::game {

// Returns the runtime's present manager if it is of this class, so repeated calls make no second
// one. A copy without the component is destroyed again, and the result is then null, as it is when
// the template yields no object.
CustomNetworkManager* CustomNetworkManager::Create(Runtime& runtime, const std::string& templateName) {
    if (auto* existing = dynamic_cast<CustomNetworkManager*>(net::NetworkManager::Of(runtime))) return existing;
    GameObject* copy = runtime.templates().Instantiate(templateName, runtime.scenes().Active());
    auto* manager = copy ? copy->GetComponent<CustomNetworkManager>() : nullptr;
    if (copy && !manager) {
        runtime.log().Error("Template {} has no CustomNetworkManager", templateName);
        Destroy(copy);
    }
    return manager;
}

void CustomNetworkManager::UseProgramOptions(const ProgramOptions& options) {
    networkPort = options.port;
    net::EnetSettings enet;
    enet.bindAddress = options.bindAddress;
    transport = std::make_shared<net::EnetTransportProvider>(enet);
    // The authenticator and the discovery component are both optional; a template without one
    // simply skips its settings.
    if (auto* auth = GetComponent<SimplePasswordAuthenticator>()) auth->password = options.password;
    if (auto* discovery = GetComponent<net::NetworkDiscovery>()) {
        discovery->settings.port = options.discoveryPort;
        discovery->settings.broadcastAddress = options.discoveryAddress;
        discovery->settings.bindAddress = options.bindAddress;
    }
}

bool CustomNetworkManager::HostGame() {
    Runtime& r = runtime();
    WorldState::SetDedicatedServer(r, false);
    if (auto* menu = GetComponent<ServerDiscoveryMenu>()) return menu->StartHost();
    return StartHost();
}

void CustomNetworkManager::OnStartServer() {
    NetworkManager::OnStartServer();
    // An id left from an earlier run would make a new connection with that number look as if it
    // had already asked.
    _waitingForReady.clear();
    net::NetworkServer::For(runtime()).RegisterHandler<CharacterSelectionMessage>(
        [this](net::NetworkConnection& c, CharacterSelectionMessage& m) { OnCreateCharacter(c, m); }, true);
}

void CustomNetworkManager::OnStopServer() {
    NetworkManager::OnStopServer();
    _waitingForReady.clear();
    _characters.clear();
}

void CustomNetworkManager::OnStartClient() {
    NetworkManager::OnStartClient();
    _reachedServer = false;
    _admitted = false;
    Runtime& r = runtime();
    JoinedWorldChoice::Of(r).received.reset();
    net::NetworkClient::For(r).RegisterHandler<WorldChoiceMessage>(
        [&r](net::NetworkConnection&, WorldChoiceMessage& m) {
            r.log().Info("The server generates world '{}' with seed {} (island radius {:g})", m.worldName, m.seed,
                         m.islandRadius);
            JoinedWorldChoice::Of(r).received = m;
        },
        true);
}

void CustomNetworkManager::OnServerConnect(net::NetworkConnection& connection) {
    // Before the scene change, so the client's world is chosen before its terrain grows.
    if (!connection.sharesServerRuntime()) {
        WorldState* state = WorldState::Instance(runtime());
        voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(runtime());
        if (state && world) {
            WorldChoiceMessage choice;
            choice.worldName = world->world().name;
            choice.seed = world->world().seed;
            choice.islandRadius = state->_islandRadiusParam;
            choice.islandSlope = state->_islandSlopeFactor;
            connection.Send(choice);
        } else {
            runtime().log().Warning("Connection {} joins before the world is chosen; it picks its own",
                                    connection.id());
        }
    }
    NetworkManager::OnServerConnect(connection);
}

void CustomNetworkManager::Awake() {
    NetworkManager::Awake();
    if (isDestroyed()) return;
    Handle<CustomNetworkManager> self(this);
    _reachedSub = net::NetworkClient::For(runtime()).onConnected.Subscribe([self](net::NetworkConnection&) {
        if (auto* m = self.Get()) m->_reachedServer = true;
    });
}

bool CustomNetworkManager::reachedServer() const {
    return _reachedServer || net::NetworkClient::For(runtime()).lastCloseReason() != net::CloseReason::Unspecified;
}

void CustomNetworkManager::OnDestroy() {
    if (_reachedSub) net::NetworkClient::For(runtime()).onConnected.Unsubscribe(_reachedSub);
    _reachedSub = 0;
    NetworkManager::OnDestroy();
}

void CustomNetworkManager::OnClientConnect(net::NetworkConnection& connection) {
    NetworkManager::OnClientConnect(connection);
    _admitted = true;
    connection.Send(CharacterSelectionMessage{CharacterSelect::SelectedCharacter(runtime())});
}

void CustomNetworkManager::OnClientDisconnect() {
    PostEnding();
    NetworkManager::OnClientDisconnect();
}

void CustomNetworkManager::PostEnding() {
    Runtime& r = runtime();
    const Localization& texts = Localization::Of(r);
    const net::CloseReason reason = net::NetworkClient::For(r).lastCloseReason();
    auto* auth = GetComponent<SimplePasswordAuthenticator>();
    std::string notice;
    if ((auth && auth->refused()) || reason == net::CloseReason::Refused)
        notice = texts.Get("status_wrong_password");
    else if (reason == net::CloseReason::ServerFull)
        notice = texts.Get("notice_server_full");
    else if (reason == net::CloseReason::ProtocolMismatch)
        notice = texts.Get("notice_other_build");
    else if (reason == net::CloseReason::ServerStopped)
        notice = texts.Get("notice_server_stopped");
    else if (!reachedServer())
        notice = texts.Format("notice_unreachable", networkAddress + ":" + std::to_string(networkPort));
    else if (reason == net::CloseReason::Unspecified)
        notice = texts.Get(_admitted ? "notice_disconnected" : "notice_not_admitted");
    else
        notice = texts.Format("notice_closed", net::CloseReasonText(reason));
    r.log().Info("Back to the lobby: {}", notice);
    LobbyNotice::Of(r).Post(notice);
}

void CustomNetworkManager::OnCreateCharacter(net::NetworkConnection& connection, CharacterSelectionMessage& message) {
    if (connection.identity() || _waitingForReady.count(connection.id())) {
        runtime().log().Warning("Connection {} asked for a second character; it keeps the one it has", connection.id());
        return;
    }
    _characters[connection.id()] = message.characterIndex;
    // A client that is still loading the scene would miss its own arrival: wait for it.
    if (!connection.isReady()) {
        _waitingForReady.insert(connection.id());
        return;
    }
    CreateCharacter(connection);
}

void CustomNetworkManager::OnServerReady(net::NetworkConnection& connection) {
    NetworkManager::OnServerReady(connection);
    // erase returns 1 only for a waiting id. A ready signal with no earlier request creates
    // nothing here, and a repeated one cannot create a second player.
    if (_waitingForReady.erase(connection.id())) CreateCharacter(connection);
}

void CustomNetworkManager::OnServerDisconnect(net::NetworkConnection& connection) {
    NetworkManager::OnServerDisconnect(connection);
    _waitingForReady.erase(connection.id());
    _characters.erase(connection.id());
}

std::int32_t CustomNetworkManager::CharacterOf(net::ConnectionId connection) const {
    auto it = _characters.find(connection);
    return it == _characters.end() ? 0 : it->second;
}

void CustomNetworkManager::CreateCharacter(net::NetworkConnection& connection) {
    Runtime& r = runtime();
    if (playerTemplate.empty() || !r.templates().Has(playerTemplate)) {
        r.log().Error("No player template '{}' to create connection {}'s character", playerTemplate, connection.id());
        return;
    }
    GameObject* player = r.templates().Instantiate(playerTemplate, r.scenes().Active());
    if (!player) return;
    // The model the client chose; the character checks the index, which came from the client.
    if (auto* model = player->GetComponent<NetworkCharacterModel>()) model->ServerChoose(CharacterOf(connection.id()), connection.id());
    // The template's own pose is the start, moved aside when another player stands there and
    // down (or up) to the ground there; the world turns the player toward the island.
    if (WorldState* world = WorldState::Instance(r)) {
        player->transform().SetPosition(world->OnGround(world->FreeStartPosition(player->transform().position())));
        world->PlacePlayerOnStartPosition(player->transform());
    }
    if (!net::NetworkServer::For(r).AddPlayerForConnection(connection, *player)) Destroy(player);
}

}  // namespace qs::game
