#include "game/creatures/network_pig.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "net/server_guard.h"

namespace qs::game {

void NetworkPig::InitMob() {
    NetworkMob::InitMob();
    if (!huntBiome) runtime().log().Warning("Hunt biome not set for pig");
}

void NetworkPig::FindPlayer(float distance) {
    IPlayer* nearest = NearestPlayer();
    if (!nearest || SquaredDistanceTo(nearest->GetTransform().position()) >= distance * distance) return;
    target.Set(nearest);
    FleeToRandomPosition();
}

void NetworkPig::FleeToRandomPosition() {
    if (!huntBiome || !agent) return;
    glm::vec3 point;
    if (!RandomPointInBiome(huntBiome, FLIGHT_RADIUS, point)) return;
    destination = point;
    SwitchState(MobState::Fleeing);
    MoveTo(destination);
}

void NetworkPig::ManageState() {
    switch (mobState) {
    case MobState::Idle: FindPlayer(NOTICE); return;
    case MobState::EngagingPlayerMelee: SwitchState(MobState::Fleeing); return;  // hurt: it runs
    case MobState::ReturnToStartPosition:
        if (SquaredDistanceTo(initialPosition) > HOME_DISTANCE * HOME_DISTANCE) MoveTo(initialPosition);
        else SwitchState(MobState::Idle);
        return;
    case MobState::Fleeing: {
        if (SquaredDistanceTo(destination) < ARRIVED_SQUARED) FleeToRandomPosition();
        ILivingEntity* danger = target.Get();
        if (danger && danger->isAlive() && SquaredDistanceTo(danger->GetTransform().position()) <= SAFE_DISTANCE * SAFE_DISTANCE)
            MoveTo(destination);
        else
            SwitchState(MobState::ReturnToStartPosition);
        return;
    }
    default: return;
    }
}

void NetworkPig::NotifyLoudSound(const glm::vec3& soundSourcePosition, ILivingEntity* shooter) {
    QS_SERVER_ONLY(runtime());
    // Unlike the fighters, a pig runs again even while it is running already.
    if (!shooter || !dynamic_cast<IPlayer*>(shooter)) return;
    if (SquaredDistanceTo(soundSourcePosition) >= HEARING_SQUARED) return;
    target.Set(shooter);
    FleeToRandomPosition();
}

}  // namespace qs::game
