// A player's health, score and top-player board: the state the world's damage routing and board
// reach through the living-entity contract. The values themselves are the player's synchronised
// fields; this is the one place that writes them, on the server.
#pragma once

#include "net/sync_field.h"

#include <cstdint>
#include <string>

namespace qs::game {

class PlayerVitals {
public:
    PlayerVitals(net::SyncField<std::int32_t>& health, net::SyncField<std::int32_t>& score,
                 net::SyncField<std::string>& topPlayers)
        : _health(health), _score(score), _topPlayers(topPlayers) {}

    std::int32_t maxHealth = 200;  // full health

    int health() const { return _health.get(); }
    int score() const { return _score.get(); }
    // Health has no lower bound; anything at 0 or below is dead.
    bool isAlive() const { return _health.get() > 0; }
    // Clamped to 0..1.
    float GetHealthPercentage() const;

    void ReceiveDamage(int damage);
    // Up to full health, never beyond it.
    void Heal(int points);
    void ResetHealth() { _health = maxHealth; }
    void IncreaseScore(int amount);
    void ResetScore() { _score = 0; }
    void NotifyTopPlayersChange(const std::string& board) { _topPlayers = board; }

private:
    net::SyncField<std::int32_t>& _health;
    net::SyncField<std::int32_t>& _score;
    net::SyncField<std::string>& _topPlayers;
};

}  // namespace qs::game
