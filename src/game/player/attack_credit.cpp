#include "game/player/attack_credit.h"

#include <algorithm>

namespace qs::game {
namespace {

double Allowance(double cooldown) { return std::clamp(cooldown, 0.0, AttackCredit::EARLY_ALLOWANCE); }

}  // namespace

bool AttackCredit::Allows(double now, double cooldown) const { return now >= Due(cooldown) - Allowance(cooldown); }

void AttackCredit::Spend(double now, double cooldown, double extra) {
    _booked = std::max(now, Due(std::max(cooldown, 0.0)));
    _extra = std::max(extra, 0.0);
}

double AttackCredit::WaitFrom(double now, double cooldown) const {
    return std::max(0.0, Due(cooldown) - Allowance(cooldown) - now);
}

}  // namespace qs::game
