// What makes a struct a network message, and the framing of messages inside a packet: each
// message is its 16-bit id, a 32-bit length and its fields. A message lists its fields once:
//
//   struct EchoMessage {
//       static constexpr MessageId ID = MessageIdOf("EchoMessage");
//       static constexpr const char* NAME = "EchoMessage";
//       std::string text;
//       template <class S> void Fields(S& s) { s.Field(text); }
//   };
#pragma once

#include "net/serialization.h"

#include <concepts>

namespace qs::net {

template <class M>
concept NetworkMessage = std::default_initializable<M> && requires(M m, NetworkWriter& w, NetworkReader& r) {
    { M::ID } -> std::convertible_to<MessageId>;
    { M::NAME } -> std::convertible_to<const char*>;
    m.Fields(w);
    m.Fields(r);
};

inline constexpr std::size_t MESSAGE_HEADER_SIZE = sizeof(MessageId) + sizeof(std::uint32_t);

// Appends one framed message to `w` (a NetworkWriter, or a MeasuringWriter to learn its size).
template <class W, NetworkMessage M>
void WriteMessage(W& w, const M& message) {
    w.WriteNumber(MessageId{M::ID});
    const std::size_t lengthAt = w.size();
    w.WriteNumber(std::uint32_t{0});
    // Fields() is one template for both directions; writing does not change the message.
    const_cast<M&>(message).Fields(w);
    w.PatchNumber(lengthAt, static_cast<std::uint32_t>(w.size() - lengthAt - sizeof(std::uint32_t)));
}

// Reads the fields of one message body; false when the body is malformed or has bytes left over.
template <NetworkMessage M>
bool ReadMessageBody(NetworkReader& r, M& message) {
    message.Fields(r);
    if (r.ok() && !r.AtEnd()) r.Fail("bytes left over after the last field");
    return r.ok();
}

}  // namespace qs::net
