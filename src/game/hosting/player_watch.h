// What a headless program reports about the players it sees, so its log alone tells a session's
// story: each player's name once it is known (on spawn, or when the name arrives later, so a late
// joiner's log names those already there), and every change of a player's health.
#pragma once

#include "engine/component.h"
#include "net/net_types.h"

#include <map>
#include <string>

namespace qs::game {

class PlayerWatch : public Component {
public:
    bool logNames = true;  // a server names its players as they join already

    void LateUpdate() override;

private:
    struct Seen {
        std::string name;
        int health = 0;
        bool present = false;
    };
    std::map<net::NetId, Seen> _seen;
};

}  // namespace qs::game
