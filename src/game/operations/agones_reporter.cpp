#include "game/operations/agones_reporter.h"

#include "game/world/living_entity.h"
#include "game/world/world_state.h"
#include "net/network_server.h"
#include "voxel/voxel_world.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace qs::game {

std::optional<std::uint16_t> AgonesReporter::PortFromEnvironment(Log& log) {
    const char* value = std::getenv(PORT_VARIABLE);
    if (!value) return std::nullopt;
    unsigned port = 0;
    const char* end = value + std::strlen(value);
    const auto [at, ec] = std::from_chars(value, end, port);
    if (ec != std::errc() || at != end || port == 0 || port > 65535) {
        log.Error("{}='{}' is not a port; the orchestrator is not told about this server", PORT_VARIABLE, value);
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(port);
}

AgonesReporter::AgonesReporter(Runtime& runtime, std::uint16_t port)
    : _runtime(runtime), _base("http://127.0.0.1:" + std::to_string(port)) {
    _hook = _runtime.AddHook(FrameStage::EndOfFrame, [this] { Tick(); });
    _runtime.log().Info("Reporting to the Agones SDK server at {}", _base);
}

AgonesReporter::~AgonesReporter() { _runtime.RemoveHook(_hook); }

void AgonesReporter::Post(const std::string& method, const std::string& path, const std::string& body) {
    std::erase_if(_inFlight, [](const http::HttpRequestHandle& h) { return h.IsDone(); });
    http::HttpRequest request;
    request.method = method;
    request.url = _base + path;
    request.body = body;
    request.headers = {"Content-Type: application/json"};
    request.timeout = 5;
    request.maxBodyBytes = 64 * 1024;
    request.loopbackHttp = true;
    _inFlight.push_back(http::HttpClient::Of(_runtime).Send(std::move(request), [this, path](const http::HttpResult& r) {
        if (r.Ok()) return;
        // A sidecar that is down would fill the log every two seconds: one line every half minute.
        const double now = _runtime.clock().realtimeSinceStartup();
        if (now - _lastFailureLogged < 30) return;
        _lastFailureLogged = now;
        _runtime.log().Warning("Agones SDK {} failed: {}", path, r.error);
    }));
}

void AgonesReporter::Tick() {
    if (_shutdown) return;
    const double now = _runtime.clock().realtimeSinceStartup();
    if (!_ready) {
        // Ready means players can join and find a world: the server listens and its world stands.
        const voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(_runtime);
        if (!net::NetworkServer::For(_runtime).active() || !WorldState::Instance(_runtime) || !world || !world->isInitialized())
            return;
        _ready = true;
        Post("PUT", "/alpha/player/capacity",
             nlohmann::json{{"count", net::NetworkServer::For(_runtime).connectionLimits.maxPlayers}}.dump());
        Post("POST", "/ready", "{}");
        _runtime.log().Info("Told the orchestrator this server is ready");
    }
    if (now - _lastHealth >= HEALTH_INTERVAL) {
        _lastHealth = now;
        Post("POST", "/health", "{}");
    }
    if (now - _lastPlayers < PLAYERS_INTERVAL) return;
    _lastPlayers = now;
    std::set<std::string> players;
    if (WorldState* world = WorldState::Instance(_runtime))
        for (IPlayer* p : world->Players()) players.insert(p->GetScreenName());
    for (const std::string& name : players)
        if (!_players.count(name)) Post("POST", "/alpha/player/connect", nlohmann::json{{"playerID", name}}.dump());
    for (const std::string& name : _players)
        if (!players.count(name)) Post("POST", "/alpha/player/disconnect", nlohmann::json{{"playerID", name}}.dump());
    _players = std::move(players);
}

void AgonesReporter::Shutdown() {
    if (_shutdown) return;
    _shutdown = true;
    Post("POST", "/shutdown", "{}");
    http::HttpClient::Of(_runtime).WaitForResult(std::chrono::seconds(2));
    _runtime.log().Info("Told the orchestrator this server shuts down");
}

}  // namespace qs::game
