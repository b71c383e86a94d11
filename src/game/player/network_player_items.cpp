// Items passing between the player's inventory and the world: throwing the selected item and
// receiving a picked-up one.
#include "game/player/network_player.h"

namespace qs::game {

void NetworkPlayer::ThrowCurrentItem() {}
void NetworkPlayer::AddItem(int, voxel::ItemCategory, const std::string&) {}

}  // namespace qs::game
