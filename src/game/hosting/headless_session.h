// What the programs do on the network without a window: serve (and advertise) as a dedicated
// server, join a server and report what happens, or list the servers on the local network.
// The frame loop asks KeepGoing each frame; Finish leaves cleanly and gives the exit status.
#pragma once

#include "game/startup/program_options.h"
#include "net/net_types.h"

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
    // Exit statuses of a joining client: joined, never joined (no answer, or no reason given),
    // the password refused, the server full, the server of another build.
    static constexpr int JOINED = 0, NEVER_CONNECTED = 1, REFUSED = 2, SERVER_FULL = 3, OTHER_BUILD = 4;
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
    // The one line that tells a newcomer what this server is and how to reach it ("Dedicated
    // server on 192.0.2.10:7777; join it with: quarrystead --connect 192.0.2.10:7777"): at the
    // address it is bound to, else at this machine's LAN address, with GameCommand. The password
    // is never shown: whoever runs the server knows it.
    // How a player on this machine starts the game: `quarrystead` when it is on the PATH (an
    // installed game), else the game program beside this one by its full path (a build folder).
    static std::string GameCommand();
    static std::string JoinLine(Runtime& runtime, const std::string& what, const std::string& bindAddress,
                                bool password);
    // The world options of server.config and of the command line (which wins) into the
    // preferences, where the world state and the spawners read them.
    static void StoreWorldOptions(Runtime& runtime, const ProgramOptions& options);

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
    net::CloseReason _closeReason = net::CloseReason::Unspecified;  // what the server gave when it closed
    std::map<std::int64_t, std::string> _found;
    std::vector<std::uint64_t> _subs;  // this session's handlers on the client's events
    std::uint64_t _hashHook = 0;
    double _lastHashCheck = -1e9;
    std::string _lastHash;
};

}  // namespace qs::game
