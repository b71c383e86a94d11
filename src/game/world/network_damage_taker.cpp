#include "game/world/network_damage_taker.h"

#include "engine/game_object.h"
#include "game/world/living_entity.h"

namespace qs::game {

void NetworkDamageTaker::Awake() {
    FindEntity();
}

void NetworkDamageTaker::FindEntity() {
    Transform* root = transform().root();
    // Inactive children count too: a character being built may not be active yet.
    for (Component* c : root->gameObject().GetComponentsInChildren<Component>(true))
        if (auto* e = dynamic_cast<ILivingEntity*>(c)) {
            _entity = e;
            _entityOwner = c;
            return;
        }
}

ILivingEntity* NetworkDamageTaker::entity() {
    // Zones are often built before the character's own component is added: look again.
    if (!_entityOwner) {
        _entity = nullptr;
        FindEntity();
    }
    return _entityOwner ? _entity : nullptr;
}

int NetworkDamageTaker::ScaledDamage(float multiplier, int damage) {
    return static_cast<int>(multiplier * static_cast<float>(damage));
}

void NetworkDamageTaker::ApplyDamage(ILivingEntity* attacker, int damage) {
    if (ILivingEntity* e = entity()) e->ReceiveDamage(attacker, ScaledDamage(damageMultiplier, damage));
}

}  // namespace qs::game
