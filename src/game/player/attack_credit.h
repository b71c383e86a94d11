// The server's measure of how often a player may attack: a credit, not a gap between two
// presses. Each accepted attack books its cooldown after the last one booked; a press may come
// up to EARLY_ALLOWANCE before its booked time, once, because presses sent exactly at the
// cooldown arrive bunched by the network's jitter. An early press books the next one later, so
// over any stretch of time the rate stays at one attack per cooldown, give or take one.
#pragma once

namespace qs::game {

class AttackCredit {
public:
    static constexpr double EARLY_ALLOWANCE = 0.25;  // seconds a press may come before its time

    // Whether a press at `now` (seconds) is allowed when the item in hand cools down for
    // `cooldown` seconds. The allowance never exceeds the cooldown, so at most one press is early.
    bool Allows(double now, double cooldown) const;
    // Books an accepted attack at `now` that keeps the hands busy for `cooldown` seconds.
    void Spend(double now, double cooldown);
    // Seconds from `now` until a press is allowed again (0 when it is now).
    double WaitFrom(double now, double cooldown) const;

private:
    double _due = -1e9;  // when the next attack is booked, seconds
};

}  // namespace qs::game
