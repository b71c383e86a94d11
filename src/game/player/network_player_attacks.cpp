// The player's attacks: the owner decides which attack applies and sends one command; the
// server resolves it. Also the target life bar the attacker sees and the animation events.
#include "game/player/network_player.h"

namespace qs::game {

void NetworkPlayer::ExecutePrimaryAttack() {}
void NetworkPlayer::ExecuteEntityRaycast(bool) {}
void NetworkPlayer::DelayedThrowBomb() {}
void NetworkPlayer::UpdateLifebarIndicatorValues(ILivingEntity*, float) {}
void NetworkPlayer::ShowTargetDamageIndicator() {}
void NetworkPlayer::AttackStartEvent() {}
void NetworkPlayer::AttackHitEvent() {}
void NetworkPlayer::Attack2StartEvent() {}
void NetworkPlayer::Attack2HitEvent() {}
void NetworkPlayer::LoadArrow() {}
void NetworkPlayer::HitEvent() {}
void NetworkPlayer::DeathEvent() {}

}  // namespace qs::game
