#include "game/creatures/network_crab.h"

#include "engine/game_object.h"
#include "engine/runtime.h"

namespace qs::game {

void NetworkCrab::RegisterAnimationEvents() {
    NetworkMob::RegisterAnimationEvents();
    AddAnimationEvent("AttackHitEvent", [this] { PlayOnce(attackSoundEffect); });
}

void NetworkCrab::ManageState() {
    switch (mobState) {
    case MobState::Idle: {
        IPlayer* nearest = NearestPlayer();
        if (nearest && SquaredDistanceTo(nearest->GetTransform().position()) < NOTICE_SQUARED) {
            target.Set(nearest);
            SwitchState(MobState::EngagingPlayerMelee);
        }
        return;
    }
    case MobState::EngagingPlayerMelee: {
        // A target that left the game leaves nothing to pinch: home again rather than stand forever.
        ILivingEntity* prey = target.Get();
        if (!prey) {
            SwitchState(MobState::ReturnToStartPosition);
            return;
        }
        const glm::vec3 at = prey->GetTransform().position();
        const float d2 = SquaredDistanceTo(at);
        if (d2 > maxEngageDistance * maxEngageDistance || !prey->isAlive()) {
            SwitchState(MobState::ReturnToStartPosition);
            return;
        }
        if (d2 < PINCH_SQUARED) {
            StrikeAfter(lastAttackTime, attackDelay, damage);
            return;
        }
        MoveTo(ApproachPoint(at));
        return;
    }
    case MobState::ReturnToStartPosition:
        if (SquaredDistanceTo(initialPosition) > HOME_DISTANCE * HOME_DISTANCE) MoveTo(initialPosition);
        else SwitchState(MobState::Idle);
        return;
    default: return;
    }
}

}  // namespace qs::game
