// A reference to a living entity that does not own it: it reads as empty once the entity's object
// is destroyed (a player who left, a creature removed), so "the target is gone" is a null check.
#pragma once

#include "engine/component.h"
#include "engine/object.h"
#include "game/world/living_entity.h"

namespace qs::game {

class EntityRef {
public:
    EntityRef() = default;
    explicit EntityRef(ILivingEntity* entity) { Set(entity); }

    ILivingEntity* Get() const { return _owner ? _entity : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    bool Is(const ILivingEntity* entity) const { return entity && Get() == entity; }
    // An entity that is not a component cannot be watched for destruction: it is not kept.
    void Set(ILivingEntity* entity) {
        auto* component = dynamic_cast<Component*>(entity);
        _owner = component;
        _entity = component ? entity : nullptr;
    }
    void Reset() {
        _owner.Reset();
        _entity = nullptr;
    }

private:
    Handle<Component> _owner;
    ILivingEntity* _entity = nullptr;
};

}  // namespace qs::game
