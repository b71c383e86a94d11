/*
 * Compares the replicated players with a memory kept per net id and logs the differences. Each
 * pass clears the presence marks, sets them again for the players found, and finally drops the
 * entries left unmarked.
 */
#include "game/hosting/player_watch.h"

#include "engine/runtime.h"
#include "engine/scene.h"
#include "game/player/network_player.h"

#include <vector>

namespace qs::game {

void PlayerWatch::LateUpdate() {
    Log& log = runtime().log();
    for (auto& [id, seen] : _seen) seen.present = false;
    for (NetworkPlayer* p : runtime().scenes().FindObjectsOfType<NetworkPlayer>()) {
        if (!p->replicated() || p->netId() == 0) continue;
        const std::string& name = p->playerName.get();
        const int health = p->health.get();
        auto [it, isNew] = _seen.try_emplace(p->netId());
        Seen& seen = it->second;
        seen.present = true;
        // A first sighting takes the current health as its baseline, so a player first seen at 80
        // logs no change from 0 to 80.
        if (isNew) seen.health = health;
        if (name != seen.name && !name.empty()) {
            if (logNames) {
                if (seen.name.empty())
                    log.Info("Player {} is in the game (net id {}){}", name, p->netId(), p->isLocalPlayer() ? ", this client" : "");
                else
                    log.Info("Player {} is now called {}", seen.name, name);
            }
            seen.name = name;
        }
        if (health != seen.health) {
            log.Info("Player {} health {} -> {}", seen.name.empty() ? "#" + std::to_string(p->netId()) : seen.name,
                     seen.health, health);
            seen.health = health;
        }
    }
    // A player who comes back later under a dropped net id counts as new.
    std::erase_if(_seen, [](const auto& entry) { return !entry.second.present; });
}

}  // namespace qs::game
