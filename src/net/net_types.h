// Small vocabulary shared by every part of the replication layer: ids of connections, networked
// objects and messages, and the two transport channels.
#pragma once

#include <cstdint>

namespace qs::net {

using ConnectionId = std::uint32_t;  // server side: 0 is the host's own client, transports count from 1
using NetId = std::uint32_t;         // 0 means "no object"
using MessageId = std::uint16_t;

// Channel 0 carries everything the game sends unless it says otherwise; channel 1 is for state
// that the next update replaces anyway (transforms), where a late resend would only do harm.
enum class Channel : std::uint8_t { Reliable = 0, Unreliable = 1 };
inline constexpr int CHANNEL_COUNT = 2;

inline constexpr ConnectionId LOCAL_CONNECTION = 0;

// Why the server closed a connection. It travels with the close itself (ENet's disconnect data),
// below every message, so a client learns it even when it was turned away before it could read a
// message; 0 is what a peer that gives no reason sends.
enum class CloseReason : std::uint32_t {
    Unspecified = 0,
    ServerFull = 1,        // as many players as the server lets in are playing
    Refused = 2,           // the authenticator refused it (a wrong password)
    ProtocolMismatch = 3,  // the client is of another build
    TooSlow = 4,           // it did not authenticate in time
    Misbehaving = 5,       // over its message limits, or it sent what no client sends
    ServerStopped = 6,     // the server is shutting down
};
// "the server is full", ...; for an unknown code, "no reason given".
const char* CloseReasonText(CloseReason reason);

// A stable 16-bit message id from the message's name (FNV-1a folded into 0x0100..0xFFFF), so
// ids survive reordering of code; 0x0000..0x00FF are the layer's own messages.
constexpr MessageId MessageIdOf(const char* name) {
    std::uint32_t h = 2166136261u;
    for (const char* p = name; *p; ++p) h = (h ^ static_cast<std::uint8_t>(*p)) * 16777619u;
    return static_cast<MessageId>(0x0100u + (h ^ (h >> 16)) % 0xFF00u);
}

}  // namespace qs::net
