// Reports a dedicated server to Agones, the open-source game-server orchestrator on Kubernetes,
// through the local HTTP SDK server beside it in its pod: ready once the world is served, health
// every HEALTH_INTERVAL seconds while the frame loop runs (a server that stalls stops reporting
// and is replaced), the capacity and the players who join and leave (its player tracking), and
// shutdown when the server stops. Used only when AGONES_SDK_HTTP_PORT is in the environment; every
// request goes to http://127.0.0.1:PORT, and one that fails is logged while the game goes on.
#pragma once

#include "engine/http/http_client.h"
#include "engine/runtime.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qs::game {

class AgonesReporter {
public:
    static constexpr const char* PORT_VARIABLE = "AGONES_SDK_HTTP_PORT";
    static constexpr double HEALTH_INTERVAL = 2;  // seconds of real time
    static constexpr double PLAYERS_INTERVAL = 1;

    // The SDK server's port from the environment; nothing when the variable is absent. A value
    // that is not a port is logged and counts as absent.
    static std::optional<std::uint16_t> PortFromEnvironment(Log& log);

    AgonesReporter(Runtime& runtime, std::uint16_t port);
    ~AgonesReporter();
    AgonesReporter(const AgonesReporter&) = delete;
    AgonesReporter& operator=(const AgonesReporter&) = delete;

    // Tells the orchestrator the server is going away, and waits a little for the answer.
    void Shutdown();
    bool ready() const { return _ready; }

private:
    void Tick();
    void Post(const std::string& method, const std::string& path, const std::string& body);

    Runtime& _runtime;
    std::string _base;  // http://127.0.0.1:PORT
    Runtime::HookId _hook = 0;
    bool _ready = false, _shutdown = false;
    double _lastHealth = -1e9, _lastPlayers = -1e9, _lastFailureLogged = -1e9;
    std::set<std::string> _players;
    std::vector<http::HttpRequestHandle> _inFlight;
};

}  // namespace qs::game
