#include "game/creatures/network_land_predator.h"

#include "engine/game_object.h"
#include "engine/runtime.h"

namespace qs::game {

void NetworkLandPredator::InitMob() {
    NetworkMob::InitMob();
    if (!huntBiome) runtime().log().Warning("Hunt biome not set for {}", KindName());
    DrawHunger();
}

void NetworkLandPredator::RegisterAnimationEvents() {
    NetworkMob::RegisterAnimationEvents();
    AddAnimationEvent("AttackStartEvent", [this] { PlayOnce(attackSoundEffect); });
}

void NetworkLandPredator::DrawHunger() {
    nextHunger = static_cast<float>(runtime().random().Range(MIN_HUNGER, MAX_HUNGER + 1));
}

void NetworkLandPredator::Disengage(ILivingEntity* entity) {
    if (!target.Is(entity)) return;
    target.Reset();
    DrawHunger();
    SwitchState(MobState::ReturnToStartPosition);
}

void NetworkLandPredator::FindPlayer(float distance) {
    IPlayer* nearest = NearestPlayer();
    if (!nearest || SquaredDistanceTo(nearest->GetTransform().position()) >= distance * distance) return;
    target.Set(nearest);
    SwitchState(MobState::EngagingPlayerMelee);
}

void NetworkLandPredator::GetRandomHuntTarget() {
    if (!huntBiome || !agent) return;
    glm::vec3 point;
    if (!RandomPointInBiome(huntBiome, HUNT_RADIUS, point)) return;
    destination = point;
    MoveTo(destination);
}

void NetworkLandPredator::ManageState() {
    switch (mobState) {
    case MobState::Idle:
        OnIdleTick();
        FindPlayer(NoticeDistance());
        hunger += 1;
        if (hunger > nextHunger) {
            GetRandomHuntTarget();
            SwitchState(MobState::Hunting);
        }
        return;
    case MobState::EngagingPlayerMelee: Engage(); return;
    case MobState::ReturnToStartPosition:
        if (SquaredDistanceTo(initialPosition) > HOME_DISTANCE * HOME_DISTANCE) MoveTo(initialPosition);
        else SwitchState(MobState::Idle);
        return;
    case MobState::Hunting:
        FindPlayer(HUNT_NOTICE);
        if (SquaredDistanceTo(destination) < ARRIVED_SQUARED) {
            DrawHunger();
            SwitchState(MobState::Idle);
        }
        return;
    default: return;
    }
}

void NetworkLandPredator::Engage() {
    // A target that left the game leaves nothing to chase: home again rather than stand forever.
    if (!targetIsValid()) {
        SwitchState(MobState::ReturnToStartPosition);
        return;
    }
    OnEngagingTick();
    ILivingEntity* prey = target.Get();
    const glm::vec3 at = prey->GetTransform().position();
    const float d2 = SquaredDistanceTo(at);
    if (d2 > maxEngageDistance * maxEngageDistance || !prey->isAlive()) {
        SwitchState(MobState::ReturnToStartPosition);
        return;
    }
    if (d2 < BiteRangeSquared()) {
        StrikeAfter(lastAttackTime, attackDelay, damage);
        return;
    }
    MoveTo(ApproachPoint(at));
}

}  // namespace qs::game
