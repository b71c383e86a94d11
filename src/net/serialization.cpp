#include "net/serialization.h"

#include "engine/game_object.h"
#include "net/replicated_object.h"

namespace qs::net {

void NetworkWriter::Reference(ReplicatedObject* const& o) { WriteNumber<NetId>(o ? o->netId() : 0); }

ReplicatedObject* NetworkedOf(GameObject* o) { return o ? o->GetComponentInParent<ReplicatedObject>() : nullptr; }
GameObject* ObjectOf(ReplicatedObject* o) { return o ? &o->gameObject() : nullptr; }
ReplicatedObject* NetworkedOf(Transform* t) { return t ? NetworkedOf(&t->gameObject()) : nullptr; }
Transform* TransformOf(ReplicatedObject* o) { return o ? &o->transform() : nullptr; }

}  // namespace qs::net
