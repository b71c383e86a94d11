#include "game/player/player_vitals.h"

#include <algorithm>
#include <climits>

namespace qs::game {
namespace {

std::int32_t Saturate(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

float PlayerVitals::GetHealthPercentage() const {
    if (maxHealth <= 0) return 0;
    return std::clamp(static_cast<float>(_health.get()) / static_cast<float>(maxHealth), 0.0f, 1.0f);
}

void PlayerVitals::ReceiveDamage(int damage) { _health = Saturate(static_cast<std::int64_t>(_health.get()) - damage); }

void PlayerVitals::Heal(int points) {
    const std::int64_t healed = static_cast<std::int64_t>(_health.get()) + std::max(points, 0);
    _health = Saturate(std::min<std::int64_t>(maxHealth, healed));
}

void PlayerVitals::IncreaseScore(int amount) { _score = Saturate(static_cast<std::int64_t>(_score.get()) + amount); }

}  // namespace qs::game
