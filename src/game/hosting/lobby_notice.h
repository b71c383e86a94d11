// What the lobby tells the player when it opens or while it is open: why the last game ended or
// could not start ("WRONG PASSWORD!", a full server, a server of another build). Kept per runtime,
// because the lobby that shows it is often a new one: leaving a game loads the lobby again.
#pragma once

#include "engine/runtime.h"

#include <cstdint>
#include <string>

namespace qs::game {

struct LobbyNotice {
    std::string text;         // localised already; empty: nothing to tell
    std::uint64_t serial = 0;  // counts the notices, so a lobby shows each one once

    static LobbyNotice& Of(Runtime& runtime) { return runtime.Static<LobbyNotice>(); }
    void Post(std::string notice) {
        text = std::move(notice);
        ++serial;
    }
};

}  // namespace qs::game
