#include "game/objects/network_item.h"

namespace qs::game {

void NetworkItem::ActivatePickupTrigger() {}
void NetworkItem::DestroySelf() {}
void NetworkItem::Start() {}
void NetworkItem::Update() {}
void NetworkItem::OnStartClient() {}
void NetworkItem::OnTriggerEnter(Collider&) {}

}  // namespace qs::game
