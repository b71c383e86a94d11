// Server to client, sent right before the scene change: the world definition, seed and island
// shape the server generates, so a joining client grows the same island instead of one picked
// from its own preferences. The client keeps it per runtime and never stores it as its own
// last game.
#pragma once

#include "net/network_message.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qs {
class Runtime;
}

namespace qs::game {

struct WorldChoiceMessage {
    static constexpr net::MessageId ID = net::MessageIdOf("WorldChoiceMessage");
    static constexpr const char* NAME = "WorldChoiceMessage";
    std::string worldName;
    std::int32_t seed = 0;
    float islandRadius = 0;
    float islandSlope = 0;
    template <class S>
    void Fields(S& s) {
        s.Field(worldName);
        s.Field(seed);
        s.Field(islandRadius);
        s.Field(islandSlope);
    }
};

// What this client process was told by the server it joined (per runtime).
struct JoinedWorldChoice {
    std::optional<WorldChoiceMessage> received;

    static JoinedWorldChoice& Of(Runtime& runtime);
    // The received choice when this process is a client of another process's server.
    static const WorldChoiceMessage* ForPureClient(Runtime& runtime);
};

}  // namespace qs::game
