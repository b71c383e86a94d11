#include "game/creatures/network_piranha.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "voxel/voxel_world.h"

#include <algorithm>

namespace qs::game {

void NetworkPiranha::RegisterAnimationEvents() {
    NetworkMob::RegisterAnimationEvents();
    AddAnimationEvent("AttackStartEvent", [this] { PlayOnce(attackSoundEffect); });
}

void NetworkPiranha::ManageState() {
    switch (mobState) {
    case MobState::Idle:
        if (IPlayer* nearest = NearestPlayer()) {
            target.Set(nearest);
            SwitchState(MobState::EngagingPlayerMelee);
        } else {
            Vanish();
        }
        return;
    case MobState::EngagingPlayerMelee: Chase(); return;
    case MobState::ReturnToStartPosition:
        destination = initialPosition;
        if (SquaredDistanceTo(initialPosition) < HOME_SQUARED) Vanish();
        return;
    default: return;
    }
}

void NetworkPiranha::Chase() {
    ILivingEntity* prey = target.Get();
    if (!prey || !prey->isAlive()) {
        SwitchState(MobState::ReturnToStartPosition);
        return;
    }
    const glm::vec3 at = prey->GetTransform().position();
    const float d2 = SquaredDistanceTo(at);
    if (d2 > maxEngageDistance * maxEngageDistance) {
        Vanish();
        return;
    }
    if (d2 < BITE_SQUARED) {
        StrikeAfter(lastAttackTime, attackDelay, damage);
        return;
    }
    destination = ApproachPoint(at);
    if (!env) return;
    destination.y = std::min(destination.y, static_cast<float>(env->waterLevel()));
    const glm::dvec3 world = glm::dvec3(destination) - glm::dvec3(env->pivotOffset.x, 0, env->pivotOffset.z);
    // The prey stands in shallow water: it is given up, and the piranha idles until its next look.
    if (env->GetWaterDepth(world) <= SHALLOW_WATER) SwitchState(MobState::Idle);
}

void NetworkPiranha::Update() {
    if (!OnServerAndReady() || mobState == MobState::Idle) return;
    const float dt = static_cast<float>(runtime().clock().deltaTime());
    if (!(dt > 0)) return;
    SteerTowards(destination - transform().position(), steerSpeed * dt);
    transform().SetPosition(transform().position() + transform().forward() * (speed * dt));
}

}  // namespace qs::game
