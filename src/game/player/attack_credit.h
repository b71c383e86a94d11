// The server's measure of how often a player may attack: a credit, not a gap between two
// presses. Each accepted press is booked no earlier than the one before it plus the cooldown of
// the item now in hand (as the owner's client counts it); a press may come up to
// EARLY_ALLOWANCE before its booked time, because presses sent exactly at the cooldown arrive
// bunched by the network's jitter. An early press is booked at its due time, so the next one
// waits its full turn after it: over any stretch of time the rate stays one attack per
// cooldown, give or take one.
#pragma once

namespace qs::game {

class AttackCredit {
public:
    static constexpr double EARLY_ALLOWANCE = 0.25;  // seconds a press may come before its time

    // Whether a press at `now` (seconds) is allowed with an item in hand that cools down for
    // `cooldown` seconds. The allowance never exceeds the cooldown, so at most one press is early.
    bool Allows(double now, double cooldown) const;
    // Books an accepted press at `now`; `extra` seconds keep the hands busy beyond the next
    // item's cooldown (a drink).
    void Spend(double now, double cooldown, double extra = 0);
    // Seconds from `now` until a press is allowed again (0 when it is now).
    double WaitFrom(double now, double cooldown) const;

private:
    double Due(double cooldown) const { return _booked + _extra + cooldown; }
    double _booked = -1e9;  // when the last accepted press was booked, seconds
    double _extra = 0;
};

}  // namespace qs::game
