#include "game/hosting/headless_session.h"

#include "engine/game_object.h"
#include "engine/preferences.h"
#include "engine/runtime.h"
#include "game/hosting/creature_watch.h"
#include "game/hosting/custom_network_manager.h"
#include "game/hosting/headless_bot.h"
#include "game/hosting/headless_player.h"
#include "game/hosting/player_watch.h"
#include "game/hosting/server_discovery_menu.h"
#include "game/hosting/simple_password_authenticator.h"
#include "game/startup/scene_keyword.h"
#include "game/startup/world_options.h"
#include "game/world/random_world.h"
#include "game/world/world_persistence.h"
#include "net/network_client.h"
#include "net/lan_address.h"
#include "net/network_discovery.h"
#include "net/network_manager.h"
#include "net/network_server.h"
#include "net/replicated_object.h"
#include "voxel/voxel_world.h"
#include "voxel/world_hash.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <string_view>

namespace qs::game {

std::optional<HostAndPort> ParseHostAndPort(const std::string& given, std::uint16_t defaultPort) {
    // The LAN search prints servers as URIs, so what it printed can be pasted as it is.
    const std::string_view scheme = DISCOVERY_SCHEME;
    const std::string text = given.rfind(scheme, 0) == 0 ? given.substr(scheme.size()) : given;
    HostAndPort out{text, defaultPort};
    if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        out.host = text.substr(0, colon);
        unsigned port = 0;
        const char* first = text.data() + colon + 1;
        const char* last = text.data() + text.size();
        auto [end, ec] = std::from_chars(first, last, port);
        if (ec != std::errc() || end != last || port == 0 || port > 65535) return std::nullopt;
        out.port = static_cast<std::uint16_t>(port);
    }
    // One colon at most: "a:b:7777" is no host and port (and IPv6 is not served).
    if (out.host.empty() || out.host.find_first_of(" \t/:") != std::string::npos) return std::nullopt;
    return out;
}

HeadlessSession::~HeadlessSession() {
    if (_hashHook) _runtime.RemoveHook(_hashHook);
    // The client outlives this session inside the runtime; leave no handler pointing here.
    net::NetworkClient& client = net::NetworkClient::For(_runtime);
    if (_subs.size() == 2) {
        client.onConnected.Unsubscribe(_subs[0]);
        client.onDisconnected.Unsubscribe(_subs[1]);
    }
}

GameObject& HeadlessSession::MakeManagerObject() {
    Runtime& r = _runtime;
    // A window's lobby made the game's manager already: the session takes it on.
    if (auto* existing = dynamic_cast<CustomNetworkManager*>(net::NetworkManager::Of(r))) {
        existing->UseProgramOptions(_options);
        return existing->gameObject();
    }
    if (!r.scenes().HasScene(SceneKeyword::GAME)) r.scenes().RegisterScene(SceneKeyword::GAME, [](Scene&) {});
    HeadlessPlayer::RegisterTemplate(r);
    GameObject& go = r.scenes().Active().CreateObject("NetworkManager");
    go.BeginBuild();
    auto& manager = go.AddComponent<CustomNetworkManager>();
    manager.offlineScene = SceneKeyword::LOBBY;
    manager.onlineScene = SceneKeyword::GAME;
    manager.playerTemplate = HeadlessPlayer::TEMPLATE;
    manager.authenticator = &go.AddComponent<SimplePasswordAuthenticator>();
    go.AddComponent<net::NetworkDiscovery>();
    go.AddComponent<ServerDiscoveryMenu>();
    go.EndBuild();
    manager.UseProgramOptions(_options);
    return go;
}

bool HeadlessSession::Start() {
    if (_options.worldHashEvery > 0)
        _hashHook = _runtime.AddHook(FrameStage::EndOfFrame, [this] { LogWorldHashIfChanged(); });
    if (_options.dedicated) return StartServing();
    // A host keeps its world like a server; what it hosts was set up before this session.
    if (_options.host && !WorldPersistence::PrepareToServe(_runtime)) {
        _failed = true;
        return false;
    }
    if (!_options.connect.empty()) return StartJoining();
    if (_options.discover) return StartDiscovering();
    return true;
}

namespace {

bool IsProgram(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string HeadlessSession::GameCommand() {
    if (const char* path = std::getenv("PATH")) {
        std::string dirs = path;
        for (std::size_t start = 0; start <= dirs.size();) {
            const std::size_t end = std::min(dirs.find(':', start), dirs.size());
            if (end > start && IsProgram(std::filesystem::path(dirs.substr(start, end - start)) / "quarrystead")) return "quarrystead";
            start = end + 1;
        }
    }
    std::error_code ec;
    const std::filesystem::path beside = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "quarrystead";
    if (!ec && IsProgram(beside)) return beside.string();
    return "quarrystead";
}

std::string HeadlessSession::JoinLine(Runtime& runtime, const std::string& what, const std::string& bindAddress,
                                      bool password) {
    const bool bound = !bindAddress.empty() && bindAddress != "0.0.0.0";
    const std::string host = bound ? bindAddress : net::LanAddress();
    const std::string address = host + ":" + std::to_string(net::NetworkServer::For(runtime).port());
    return what + " on " + address + "; join it with: " + GameCommand() + " --connect " + address +
           (password ? " --password PASSWORD" : "");
}

void HeadlessSession::StoreWorldOptions(Runtime& runtime, const ProgramOptions& options) {
    for (const WorldOption& o : WORLD_OPTIONS) {
        const std::string key(o.preference);
        std::optional<float> value = options.serverConfig.WorldOption(key);
        if (auto given = options.worldOptions.find(key); given != options.worldOptions.end()) value = given->second;
        if (value) runtime.prefs().SetFloat(key, *value);
    }
}

bool HeadlessSession::StartServing() {
    _mode = Mode::Serve;
    _options.serverConfig.LogTo(_runtime.log(), "The server runs with its command line's settings");
    StoreWorldOptions(_runtime, _options);
    RandomWorld::ContinueOrStartNewGame(_runtime);
    if (!WorldPersistence::PrepareToServe(_runtime)) {
        _failed = true;
        return false;
    }
    GameObject& go = MakeManagerObject();
    go.AddComponent<PlayerWatch>().logNames = false;
    if (!go.GetComponent<ServerDiscoveryMenu>()->StartServer()) {
        _failed = true;
        return false;
    }
    return true;
}

bool HeadlessSession::StartJoining() {
    _mode = Mode::Join;
    auto target = ParseHostAndPort(_options.connect, _options.port);
    if (!target) {
        _runtime.log().Error("Cannot join {}: expected {}", _options.connect, HOST_AND_PORT_FORMS);
        _failed = true;
        return false;
    }
    GameObject& go = MakeManagerObject();
    auto* manager = go.GetComponent<net::NetworkManager>();
    manager->networkAddress = target->host;
    manager->networkPort = target->port;
    _target = target->host + ":" + std::to_string(target->port);
    Log& log = _runtime.log();
    net::NetworkClient& client = net::NetworkClient::For(_runtime);
    _subs.push_back(client.onConnected.Subscribe([this](net::NetworkConnection&) { _connected = true; }));
    _subs.push_back(client.onDisconnected.Subscribe([this, &client] {
        _clientEnded = true;
        _closeReason = client.lastCloseReason();
    }));
    client.onSpawned.Subscribe([&log](net::ReplicatedObject& o) {
        log.Info("Spawned {} (net id {}){}", o.gameObject().name(), o.netId(), o.isLocalPlayer() ? ", the local player" : "");
    });
    client.onUnspawned.Subscribe([&log](net::ReplicatedObject& o) { log.Info("Removed {} (net id {})", o.gameObject().name(), o.netId()); });
    go.AddComponent<PlayerWatch>();
    go.AddComponent<CreatureWatch>();
    if (!_options.bot.empty()) {
        // A script with a mistake is reported and not run; the client joins all the same.
        std::string error;
        if (std::optional<BotScript> script = BotScript::Load(_options.bot, error)) go.AddComponent<HeadlessBot>().SetScript(std::move(*script));
        else log.Error("Bot script refused, the bot does not start: {}", error);
    }
    auto* auth = go.GetComponent<SimplePasswordAuthenticator>();
    auth->answerReceived.Subscribe([this, &log](const AuthResponseMessage& m) {
        if (m.code == AuthResponseMessage::ACCEPTED) {
            _authenticated = true;
            log.Info("Authentication accepted: {}", m.message);
            log.Info("Message: PASSWORD ACCEPTED");
        } else {
            _refused = true;
            log.Info("Authentication refused: {}", m.message);
            log.Info("Message: WRONG PASSWORD!");
        }
    });
    if (!manager->StartClient()) {
        _failed = true;
        return false;
    }
    return true;
}

bool HeadlessSession::StartDiscovering() {
    _mode = Mode::Discover;
    GameObject& go = _runtime.scenes().Active().CreateObject("LanDiscovery");
    auto& discovery = go.AddComponent<net::NetworkDiscovery>();
    discovery.settings.port = _options.discoveryPort;
    discovery.settings.broadcastAddress = _options.discoveryAddress;
    discovery.onServerFound.Subscribe([this](const net::ServerResponse& r) {
        // Anyone on the network can answer: print as many servers as a server list keeps.
        if (_found.size() >= ServerDiscoveryMenu::MAX_LISTED_SERVERS && !_found.count(r.serverId)) return;
        // A server may answer more than once during a search; emplace fails for a known id, so
        // each is printed once.
        if (!_found.emplace(r.serverId, r.uri).second) return;
        std::printf("%s %lld\n", r.uri.c_str(), static_cast<long long>(r.serverId));
        // Flushed at once so a program reading the output sees a server while the search still
        // runs.
        std::fflush(stdout);
        _runtime.log().Info("Found server {} (id {})", r.uri, r.serverId);
    });
    if (!discovery.StartDiscovery()) {
        _failed = true;
        return false;
    }
    return true;
}

// A search or an idle session has no end of its own here; the frame loop's time limit has to stop
// it.
bool HeadlessSession::KeepGoing() const {
    if (_failed) return false;
    if (_mode == Mode::Join) return !_refused && !_clientEnded;
    if (_mode == Mode::Serve) return net::NetworkServer::For(_runtime).active();
    return true;
}

double HeadlessSession::DefaultExitAfter() const { return _mode == Mode::Discover ? DEFAULT_DISCOVERY_SECONDS : 0; }

void HeadlessSession::PrintWorldHash() const {
    voxel::WorldHash hash;
    // With no world loaded, the line of a default-constructed hash is printed, so the output still
    // has one.
    if (voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(_runtime)) hash = voxel::ModifiedChunksHash(*world);
    const std::string line = hash.Line();
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    _runtime.log().Info("{}", line);
}

// For whoever watches processes converge (a lossy network's test): a line each time the terrain
// this process holds changed, timed by the log.
void HeadlessSession::LogWorldHashIfChanged() {
    const double now = _runtime.clock().realtimeSinceStartup();
    if (now - _lastHashCheck < _options.worldHashEvery) return;
    _lastHashCheck = now;
    voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(_runtime);
    if (!world) return;
    const voxel::WorldHash hash = voxel::ModifiedChunksHash(*world);
    std::string line = hash.Line();
    if (line == _lastHash) return;
    _lastHash = line;
    line[0] = 'W';
    _runtime.log().Info("{} (now)", line);
}

void HeadlessSession::WriteChunkHashes() const {
    voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(_runtime);
    std::FILE* out = std::fopen(_options.chunkHashes.c_str(), "w");
    if (!out) {
        _runtime.log().Error("Chunk hashes not written: cannot open {}", _options.chunkHashes);
        return;
    }
    std::size_t n = 0;
    if (world)
        world->chunks().ForEach([&](voxel::Chunk& c) {
            if (!c.generated) return;
            const voxel::ChunkCoord at = c.coord();
            std::fprintf(out, "%d %d %d %d %016llx\n", at.x, at.y, at.z, c.modified ? 1 : 0,
                         static_cast<unsigned long long>(voxel::ChunkContentHash(c, world->content())));
            ++n;
        });
    std::fclose(out);
    _runtime.log().Info("Hashes of {} chunks written to {}", n, _options.chunkHashes);
}

int HeadlessSession::Finish() {
    // Before leaving, while the world is still the session's.
    if (_options.worldHash) PrintWorldHash();
    if (!_options.chunkHashes.empty()) WriteChunkHashes();
    // Leaving before the join finished: say why now, or the log ends with "Client stopped" only.
    if (_mode == Mode::Join && !_failed && !_refused && !_clientEnded) {
        if (!_connected) _runtime.log().Warning("Could not connect to server {}: still no answer when leaving", _target);
        else if (!_authenticated) _runtime.log().Warning("Connected to server {}, but it had not admitted us when leaving", _target);
    }
    if (auto* manager = net::NetworkManager::Of(_runtime)) {
        manager->StopHost();
        // A few frames so the goodbye reaches the peer and the lobby is back.
        for (int i = 0; i < 3; ++i) _runtime.Step(1.0 / 60);
    }
    switch (_mode) {
    case Mode::Join:
        if (_refused || _closeReason == net::CloseReason::Refused) return REFUSED;
        if (_connected && _authenticated) return JOINED;
        if (_closeReason == net::CloseReason::ServerFull) return SERVER_FULL;
        if (_closeReason == net::CloseReason::ProtocolMismatch) return OTHER_BUILD;
        return NEVER_CONNECTED;
    case Mode::Serve:
    case Mode::Discover:
        return _failed ? 1 : 0;
    case Mode::Idle:
        break;
    }
    return _failed ? 1 : 0;
}

}  // namespace qs::game
