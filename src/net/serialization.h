// The wire encoding of every type the layer carries, as one `Serialize(s, value)` routine per
// type, as the messages have one `Fields`. `s` is a NetworkWriter, a MeasuringWriter, a
// WireDescriber or a NetworkReader (and `value` const for the writers), and a routine is made of the same few
// primitives they all offer (Number, Bool, String, Bytes, Reference), so what is written and
// what is read can never disagree. A game type adds its own routine beside it (found by
// argument-dependent lookup), constrained with `WireOf<ItsType>`.
#pragma once

#include "net/network_reader.h"
#include "net/network_writer.h"
#include "net/wire_describer.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace qs {
class GameObject;
class Transform;
}  // namespace qs

namespace qs::net {

class ReplicatedObject;

// `V` is `T` as a routine sees it: const when writing, not when reading.
template <class V, class T>
concept WireOf = std::same_as<std::remove_const_t<V>, T>;

// A reference to a networked object that survives the object's absence: it holds the net id and
// is resolved when used (the object may be spawned later, or gone).
struct ObjectRef {
    NetId netId = 0;
    bool operator==(const ObjectRef&) const = default;
};

template <class S, class V>
    requires std::is_arithmetic_v<std::remove_const_t<V>> && (!WireOf<V, bool>)
void Serialize(S& s, V& v) {
    s.Number(v);
}
template <class S, WireOf<bool> V>
void Serialize(S& s, V& v) {
    s.Bool(v);
}
// Enumerations travel as their underlying integer.
template <class S, class V>
    requires std::is_enum_v<std::remove_const_t<V>>
void Serialize(S& s, V& v) {
    using E = std::remove_const_t<V>;
    auto raw = static_cast<std::underlying_type_t<E>>(v);
    s.Number(raw);
    if constexpr (!S::WRITING) v = static_cast<E>(raw);
}
template <class S, WireOf<std::string> V>
void Serialize(S& s, V& v) {
    s.String(v);
}
template <class S, WireOf<std::vector<std::uint8_t>> V>
void Serialize(S& s, V& v) {
    s.Bytes(v);
}
template <class S, WireOf<glm::vec3> V>
void Serialize(S& s, V& v) {
    s.Number(v.x);
    s.Number(v.y);
    s.Number(v.z);
}
// Quaternions as x, y, z, w.
template <class S, WireOf<glm::quat> V>
void Serialize(S& s, V& q) {
    s.Number(q.x);
    s.Number(q.y);
    s.Number(q.z);
    s.Number(q.w);
}
template <class S, WireOf<ObjectRef> V>
void Serialize(S& s, V& o) {
    s.Number(o.netId);
}

// Objects as call arguments: the net id of the networked object they belong to (0 for none or
// for an object that is not networked); the receiver resolves it among its own spawned objects,
// so a reference to an object the receiver does not know arrives as null.
template <class S, WireOf<ReplicatedObject*> V>
void Serialize(S& s, V& o) {
    s.Reference(o);
}
ReplicatedObject* NetworkedOf(GameObject* o);
GameObject* ObjectOf(ReplicatedObject* o);
template <class S, WireOf<GameObject*> V>
void Serialize(S& s, V& o) {
    ReplicatedObject* networked = S::WRITING ? NetworkedOf(o) : nullptr;
    s.Reference(networked);
    if constexpr (!S::WRITING) o = ObjectOf(networked);
}
ReplicatedObject* NetworkedOf(Transform* t);
Transform* TransformOf(ReplicatedObject* o);
template <class S, WireOf<Transform*> V>
void Serialize(S& s, V& t) {
    ReplicatedObject* networked = S::WRITING ? NetworkedOf(t) : nullptr;
    s.Reference(networked);
    if constexpr (!S::WRITING) t = TransformOf(networked);
}

template <class T>
void NetworkWriter::Field(const T& value) {
    Serialize(*this, value);
}
template <class T>
void MeasuringWriter::Field(const T& value) {
    Serialize(*this, value);
}
template <class T>
void WireDescriber::Field(const T& value) {
    Serialize(*this, value);
}
template <class T>
void NetworkReader::Field(T& value) {
    Serialize(*this, value);
}

}  // namespace qs::net
