// A server's figures at one moment, gathered from the runtime for the operator's console, the
// metrics and the orchestrator: who plays, what lives in the world, how long frames take, the
// traffic, the saves, and what the server refused from misbehaving peers.
#pragma once

#include "game/world/world_persistence.h"
#include "net/server_counters.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qs {
class Runtime;
}

namespace qs::game {

struct PlayerFigures {
    std::string name;
    std::uint32_t connection = 0;  // 0: the host's own player
    std::string address;           // "ip:port"; empty for the host's own player
    bool alive = true;
    int score = 0;
    int healthPercent = 0;
};

struct ServerFigures {
    bool serving = false;
    double uptime = 0;  // real seconds since the runtime started
    int maxPlayers = 0;
    std::vector<PlayerFigures> players;
    std::size_t creatures = 0;       // what the world's creature registry holds
    std::size_t objects = 0;         // networked objects spawned
    std::size_t chunksLoaded = 0, chunksModified = 0;
    // Frame times in seconds: the recent frames' quantiles, and the run's totals.
    double frameMedian = 0, frameP90 = 0, frameP99 = 0, frameLongest = 0;
    std::uint64_t frames = 0;
    double frameSecondsTotal = 0;
    std::uint64_t bytesIn = 0, bytesOut = 0;
    std::size_t connections = 0, unauthenticated = 0;
    net::ServerCounters refused;  // the server's view of misbehaving peers
    bool keepsWorld = false;
    std::string worldName;
    SaveFigures saves;
};

ServerFigures CollectServerFigures(Runtime& runtime);

// "1.5 KiB", "20.3 MiB": byte counts as an operator reads them.
std::string ReadableBytes(std::uint64_t bytes);

}  // namespace qs::game
