/*
 * Sends object references as net ids. Game objects and transforms both reduce to the replicated
 * object they belong to, and reading retraces that path.
 */
#include "net/serialization.h"

#include "engine/game_object.h"
#include "net/replicated_object.h"

namespace qs::net {

void WriteValue(NetworkWriter& w, ReplicatedObject* o) { w.WriteNumber<NetId>(o ? o->netId() : 0); }
void ReadValue(NetworkReader& r, ReplicatedObject*& o) { o = r.Resolve(r.ReadNumber<NetId>()); }

void WriteValue(NetworkWriter& w, GameObject* o) {
    WriteValue(w, o ? o->GetComponentInParent<ReplicatedObject>() : nullptr);
}
void ReadValue(NetworkReader& r, GameObject*& o) {
    ReplicatedObject* ro = nullptr;
    ReadValue(r, ro);
    // A child object is written as its networked ancestor, so the receiver gets that ancestor's
    // game object.
    o = ro ? &ro->gameObject() : nullptr;
}

void WriteValue(NetworkWriter& w, Transform* t) { WriteValue(w, t ? &t->gameObject() : nullptr); }
void ReadValue(NetworkReader& r, Transform*& t) {
    GameObject* o = nullptr;
    ReadValue(r, o);
    t = o ? &o->transform() : nullptr;
}

}  // namespace qs::net
