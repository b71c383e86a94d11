// Building: the owner works out where a block goes and asks the server to place it; voxel damage
// is applied by every copy of the world so cracks and breaks are seen everywhere.
#include "game/player/network_player.h"

namespace qs::game {

void NetworkPlayer::Build() {}
void NetworkPlayer::DamageVoxel(const glm::vec3&, int, const glm::vec3&, const glm::vec3&, const glm::vec3&, int, bool) {}

}  // namespace qs::game
