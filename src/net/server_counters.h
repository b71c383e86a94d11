// What a server has refused and closed since it started: its view of misbehaving peers, for the
// operator's console and the metrics. Plain counts, each added where that refusal is logged.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace qs::net {

struct ServerCounters {
    std::uint64_t bytesReceived = 0;    // bytes of the packets clients sent
    std::uint64_t messagesDropped = 0;  // truncated, unknown, unauthenticated, malformed or over the rate
    std::uint64_t commandsDropped = 0;  // remote calls refused: over the rate, wrong side, not owned, bad arguments, preconditions
    std::uint64_t posesRefused = 0;     // moves not taken: no authority, not finite, or further than the body can go
    // Connections closed, by why: "full", "displaced" (a newer newcomer took its place),
    // "unauthenticated" (too long without authenticating), "refused", "flooding", "kicked",
    // "protocol" (its hello named another protocol) and "left" (the client went away itself).
    std::map<std::string, std::uint64_t> closed;
};

}  // namespace qs::net
