// A hit zone of a character: a collider that weapons, arrows and explosions hit, with the factor
// it applies to every hit and the character it belongs to. A character may have several (head,
// body) with different factors.
#pragma once

#include "engine/component.h"
#include "engine/object.h"

namespace qs::game {

class ILivingEntity;

class NetworkDamageTaker : public Component {
public:
    float damageMultiplier = 1;  // factor applied to every hit on this zone

    // The character this zone belongs to: the first living entity among the children of the
    // root of the zone's hierarchy. Null when there is none (a template error) or it is gone.
    ILivingEntity* entity();

    // Server, called by the world state only: passes multiplier × damage, truncated toward zero.
    void ApplyDamage(ILivingEntity* attacker, int damage);
    static int ScaledDamage(float multiplier, int damage);

    void Awake() override;

private:
    void FindEntity();
    Handle<Component> _entityOwner;  // the component that is the entity, for liveness
    ILivingEntity* _entity = nullptr;
};

}  // namespace qs::game
