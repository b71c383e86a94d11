#include "game/creatures/network_panther.h"

#include "engine/navigation/nav_agent.h"
#include "engine/runtime.h"
#include "net/server_guard.h"

namespace qs::game {

void NetworkPanther::OnIdleTick() {
    if (agent) agent->speed = AGENT_SPEED;
}

void NetworkPanther::OnEngagingTick() {
    if (!agent || agent->speed == SPRINT_SPEED) return;
    agent->speed = SPRINT_SPEED;
    agent->angularSpeed = SPRINT_ANGULAR_SPEED;
    SetAnimatorSpeed(1);
}

void NetworkPanther::NotifyLoudSound(const glm::vec3& soundSourcePosition, ILivingEntity* shooter) {
    QS_SERVER_ONLY(runtime());
    if (MobStateExtensions::InCombat(mobState) || !shooter || !dynamic_cast<IPlayer*>(shooter)) return;
    if (SquaredDistanceTo(soundSourcePosition) >= HEARING_SQUARED) return;
    target.Set(shooter);
    SwitchState(MobState::EngagingPlayerMelee);
}

}  // namespace qs::game
