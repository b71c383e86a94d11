#include "game/player/attack_credit.h"

#include <algorithm>

namespace qs::game {
namespace {

double Allowance(double cooldown) { return std::clamp(cooldown, 0.0, AttackCredit::EARLY_ALLOWANCE); }

}  // namespace

bool AttackCredit::Allows(double now, double cooldown) const { return now >= _due - Allowance(cooldown); }

void AttackCredit::Spend(double now, double cooldown) { _due = std::max(_due, now) + std::max(cooldown, 0.0); }

double AttackCredit::WaitFrom(double now, double cooldown) const {
    return std::max(0.0, _due - Allowance(cooldown) - now);
}

}  // namespace qs::game
