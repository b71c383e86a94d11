// The world state's damage routing: every hit is decided here on the server — the zone's
// multiplier, the victim's loss, the attacker's score, kill announcements, the board and the
// attacker's view of the victim's life bar — plus explosions, gunshots and the nearest player.
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/world/living_entity.h"
#include "game/world/network_damage_taker.h"
#include "game/world/world_state.h"
#include "net/server_guard.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace qs::game {

// Compares the victim's life before and after ApplyDamage to tell a hit from a kill, so the
// attacker earns either the kill score or the hit score, not both. A null attacker still deals
// damage, but nobody scores.
void WorldState::CharacterGetDamage(NetworkDamageTaker* damageTaker, ILivingEntity* attacker, int damageAmount) {
    QS_SERVER_ONLY(runtime());
    ILivingEntity* victim = damageTaker ? damageTaker->entity() : nullptr;
    // A victim already dead ends the call here; otherwise each further hit on the body would count
    // as another kill and be announced again.
    if (!victim || !victim->isAlive()) return;
    damageTaker->ApplyDamage(attacker, damageAmount);
    if (!victim->isAlive()) {
        if (attacker) attacker->IncreaseScore(victim->GetScoreByKill());
        AnnounceKill(victim, attacker);
    } else if (attacker) {
        attacker->IncreaseScore(victim->GetScoreByHit());
    }
    RebuildTopPlayers();
    // The cast gives null for a null attacker as well as for one that is not a player, so no
    // separate check is needed. The killing hit gets here too.
    if (auto* player = dynamic_cast<IPlayer*>(attacker))
        player->ShowTargetLifebar(victim->GetTransform(), damageTaker->damageMultiplier);
}

// Unlike CharacterGetDamage, this changes no score and leaves the board alone.
void WorldState::MobDamagesPlayer(NetworkDamageTaker* damageTaker, ILivingEntity* attacker, int damageAmount) {
    QS_SERVER_ONLY(runtime());
    ILivingEntity* victim = damageTaker ? damageTaker->entity() : nullptr;
    if (!victim) return;
    const bool wasAlive = victim->isAlive();
    damageTaker->ApplyDamage(attacker, damageAmount);
    // Only the hit that changes the living state goes on; a survivor, or a victim dead beforehand,
    // stops here.
    if (victim->isAlive() == wasAlive) return;
    if (attacker) attacker->Disengage(victim);
    if (dynamic_cast<IPlayer*>(victim))
        SendRpc(&WorldState::SendMessageToAllPlayers, victim->GetScreenName() + " was killed by " +
                                                          (attacker ? attacker->GetScreenName() : std::string()) + ".");
}

// Damage falls off linearly from the full amount at the center to nothing at the radius, and every
// hit goes through CharacterGetDamage.
void WorldState::AreaDamage(const glm::vec3& center, float distance, float damage, ILivingEntity* attacker) {
    QS_SERVER_ONLY(runtime());
    const bool finite = std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(center.z) &&
                        std::isfinite(distance) && std::isfinite(damage);
    // A zero radius would divide by zero in the falloff below.
    if (!finite || distance <= 0) {
        runtime().log().Warning("AreaDamage with radius {} and damage {} ignored", distance, damage);
        return;
    }
    auto amountAt = [&](const glm::vec3& p) {
        const float share = std::clamp(1.0f - glm::distance(p, center) / distance, 0.0f, 1.0f);
        // The cast drops the fraction: with radius 8 and damage 50, a target 2 units away has
        // share 0.75 and takes 37, not 37.5. Near the rim the amount becomes 0 and the hit is
        // skipped.
        return static_cast<int>(share * damage);
    };
    // The board rebuild after each hit reorders the registry: work on a copy, so every player
    // is considered exactly once.
    for (const PlayerEntry& h : std::vector<PlayerEntry>(NetworkPlayers)) {
        IPlayer* p = h.Get();
        if (!p) continue;
        const int amount = amountAt(p->GetTransform().position());
        if (amount <= 0) continue;
        // One damage taker per object is hit, so a body with several zones takes the blast once.
        if (auto* zone = h.owner->gameObject().GetComponentInChildren<NetworkDamageTaker>(true))
            CharacterGetDamage(zone, attacker, amount);
    }
    for (const MobEntry& m : std::vector<MobEntry>(NetworkMobs)) {
        ICreature* c = m.Get();
        if (!c) continue;
        const int amount = amountAt(c->GetTransform().position());
        if (amount > 0)
            if (auto* zone = m.owner->gameObject().GetComponentInChildren<NetworkDamageTaker>(true))
                CharacterGetDamage(zone, attacker, amount);
        // The handle is asked again because the hit above may have removed the creature, leaving
        // `c` dangling. Distance plays no part: living creatures outside the radius are notified
        // too.
        if (m.Get() && c->isAlive()) c->NotifyLoudSound(center, attacker);
    }
}

void WorldState::NotifyShoot(const glm::vec3& soundSourcePosition, ILivingEntity* shooter) {
    QS_SERVER_ONLY(runtime());
    // A copy keeps the loop valid if a creature's reaction changes the registry.
    const std::vector<MobEntry> mobs = NetworkMobs;
    for (const MobEntry& m : mobs)
        if (ICreature* c = m.Get(); c && c->isAlive()) c->NotifyLoudSound(soundSourcePosition, shooter);
}

// Returns null when no player is alive. On a tie the earlier one in registry order wins, as the
// comparison is strict.
IPlayer* WorldState::GetNearestPlayer(const glm::vec3& position) const {
    IPlayer* best = nullptr;
    float bestDistance = FLT_MAX;
    for (IPlayer* p : Players()) {
        const glm::vec3 d = p->GetTransform().position() - position;
        // Squared lengths order the same way as lengths, so no square root is needed: an offset of
        // (3, 0, 4) compares as 25.
        const float squared = glm::dot(d, d);
        if (squared < bestDistance) {
            bestDistance = squared;
            best = p;
        }
    }
    return best;
}

}  // namespace qs::game
