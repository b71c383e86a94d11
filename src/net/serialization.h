// The wire encoding of every type the layer carries, as one WriteValue/ReadValue pair per type.
// Messages, synchronised fields and command and call arguments all go through these, so what
// is written and what is read can never disagree. A game type adds its own pair beside it
// (found by argument-dependent lookup).
#pragma once

#include "net/network_reader.h"
#include "net/network_writer.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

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

// A reference to a networked object that survives the object's absence: it holds the net id and
// is resolved when used (the object may be spawned later, or gone).
struct ObjectRef {
    NetId netId = 0;
    bool operator==(const ObjectRef&) const = default;
};

template <class T>
    requires std::is_arithmetic_v<T> && (!std::is_same_v<T, bool>)
inline void WriteValue(NetworkWriter& w, T v) {
    w.WriteNumber(v);
}
template <class T>
    requires std::is_arithmetic_v<T> && (!std::is_same_v<T, bool>)
inline void ReadValue(NetworkReader& r, T& v) {
    v = r.ReadNumber<T>();
}
inline void WriteValue(NetworkWriter& w, bool v) { w.WriteBool(v); }
inline void ReadValue(NetworkReader& r, bool& v) { v = r.ReadBool(); }

// Enumerations travel as their underlying integer.
template <class T>
    requires std::is_enum_v<T>
inline void WriteValue(NetworkWriter& w, T v) {
    w.WriteNumber(static_cast<std::underlying_type_t<T>>(v));
}
template <class T>
    requires std::is_enum_v<T>
inline void ReadValue(NetworkReader& r, T& v) {
    v = static_cast<T>(r.ReadNumber<std::underlying_type_t<T>>());
}

inline void WriteValue(NetworkWriter& w, const std::string& s) { w.WriteString(s); }
inline void ReadValue(NetworkReader& r, std::string& s) { s = r.ReadString(); }
inline void WriteValue(NetworkWriter& w, const std::vector<std::uint8_t>& b) { w.WriteBytes(b); }
inline void ReadValue(NetworkReader& r, std::vector<std::uint8_t>& b) { b = r.ReadBytes(); }

inline void WriteValue(NetworkWriter& w, const glm::vec3& v) {
    w.WriteNumber(v.x);
    w.WriteNumber(v.y);
    w.WriteNumber(v.z);
}
inline void ReadValue(NetworkReader& r, glm::vec3& v) {
    v.x = r.ReadNumber<float>();
    v.y = r.ReadNumber<float>();
    v.z = r.ReadNumber<float>();
}
// Quaternions as x, y, z, w.
inline void WriteValue(NetworkWriter& w, const glm::quat& q) {
    w.WriteNumber(q.x);
    w.WriteNumber(q.y);
    w.WriteNumber(q.z);
    w.WriteNumber(q.w);
}
inline void ReadValue(NetworkReader& r, glm::quat& q) {
    q.x = r.ReadNumber<float>();
    q.y = r.ReadNumber<float>();
    q.z = r.ReadNumber<float>();
    q.w = r.ReadNumber<float>();
}

inline void WriteValue(NetworkWriter& w, const ObjectRef& o) { w.WriteNumber(o.netId); }
inline void ReadValue(NetworkReader& r, ObjectRef& o) { o.netId = r.ReadNumber<NetId>(); }

// Objects as call arguments: the net id of the networked object they belong to (0 for none or
// for an object that is not networked); the receiver resolves it among its own spawned objects,
// so a reference to an object the receiver does not know arrives as null.
void WriteValue(NetworkWriter& w, ReplicatedObject* o);
void ReadValue(NetworkReader& r, ReplicatedObject*& o);
void WriteValue(NetworkWriter& w, GameObject* o);
void ReadValue(NetworkReader& r, GameObject*& o);
void WriteValue(NetworkWriter& w, Transform* t);
void ReadValue(NetworkReader& r, Transform*& t);

template <class T>
void NetworkWriter::Field(const T& value) {
    WriteValue(*this, value);
}
template <class T>
void NetworkReader::Field(T& value) {
    ReadValue(*this, value);
}

}  // namespace qs::net
