// What the programs do on the network without a window: serve (and advertise) as a dedicated
// server, join a server and report what happens, or list the servers on the local network.
// The frame loop asks KeepGoing each frame; Finish leaves cleanly and gives the exit status.
#pragma once

#include "game/startup/program_options.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qs {
class GameObject;
class Runtime;
}  // namespace qs

namespace qs::game {

struct HostAndPort {
    std::string host;
    std::uint16_t port = 0;
};
inline constexpr const char* DISCOVERY_SCHEME = "quarrystead://";
inline constexpr const char* HOST_AND_PORT_FORMS = "HOST, HOST:PORT or quarrystead://HOST:PORT";
// "HOST" or "HOST:PORT" (port 1..65535), either also as "quarrystead://" and the same, as the LAN
// search prints servers; `defaultPort` when none is given. Nothing when malformed.
std::optional<HostAndPort> ParseHostAndPort(const std::string& text, std::uint16_t defaultPort);

class HeadlessSession {
public:
    // Exit statuses of a joining client.
    static constexpr int JOINED = 0, NEVER_CONNECTED = 1, REFUSED = 2;
    static constexpr double DEFAULT_DISCOVERY_SECONDS = 3;  // a search without --exit-after

    HeadlessSession(Runtime& runtime, const ProgramOptions& options) : _runtime(runtime), _options(options) {}
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;
    // False when the session cannot start (the exit status is then Finish()).
    bool Start();
    bool KeepGoing() const;
    int Finish();
    // Seconds the frame loop should run when the options give none (0: until stopped).
    double DefaultExitAfter() const;

private:
    enum class Mode { Idle, Serve, Join, Discover };
    GameObject& MakeManagerObject();
    bool StartServing();
    bool StartJoining();
    bool StartDiscovering();
    void PrintWorldHash() const;
    void LogWorldHashIfChanged();
    void WriteChunkHashes() const;

    Runtime& _runtime;
    ProgramOptions _options;
    Mode _mode = Mode::Idle;
    bool _failed = false;
    std::string _target;  // HOST:PORT being joined
    bool _connected = false, _authenticated = false, _refused = false, _clientEnded = false;
    std::map<std::int64_t, std::string> _found;
    std::vector<std::uint64_t> _subs;  // this session's handlers on the client's events
    std::uint64_t _hashHook = 0;
    double _lastHashCheck = -1e9;
    std::string _lastHash;
};

}  // namespace qs::game
