#include "game/objects/network_arrow.h"

namespace qs::game {

void NetworkArrow::Start() {}
void NetworkArrow::OnCollisionEnter(const Collision&) {}

}  // namespace qs::game
