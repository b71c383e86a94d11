// A writer that keeps, instead of bytes, the wire types of what it is given ("i32 str vec3" as
// "i32 str f32 f32 f32"): the layout a message, a synchronised field or a call's arguments would
// write, for the protocol fingerprint. It runs the same Serialize routines as the real writer.
#pragma once

#include "net/net_types.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qs::net {

class ReplicatedObject;

class WireDescriber {
public:
    static constexpr bool WRITING = true;

    const std::string& text() const { return _text; }
    void Reset() { _text.clear(); }
    std::size_t size() const { return 0; }

    template <class T>
        requires std::is_arithmetic_v<T>
    void WriteNumber(T) {
        Tag(NumberTag<T>());
    }
    void WriteBool(bool) { Tag("bool"); }
    void WriteString(std::string_view) { Tag("str"); }
    void WriteBytes(std::span<const std::uint8_t>) { Tag("bytes"); }
    void WriteRaw(std::span<const std::uint8_t>) { Tag("raw"); }
    template <class T>
    void PatchNumber(std::size_t, T) {}

    template <class T>
    void Field(const T& value);

    template <class T>
    void Number(const T&) { Tag(NumberTag<T>()); }
    void Bool(const bool&) { Tag("bool"); }
    void String(const std::string&) { Tag("str"); }
    void Bytes(const std::vector<std::uint8_t>&) { Tag("bytes"); }
    void Reference(ReplicatedObject* const&) { Tag("ref"); }

private:
    template <class T>
    static constexpr const char* NumberTag() {
        if constexpr (std::is_floating_point_v<T>) return sizeof(T) == 4 ? "f32" : "f64";
        else if constexpr (std::is_signed_v<T>)
            return sizeof(T) == 1 ? "i8" : sizeof(T) == 2 ? "i16" : sizeof(T) == 4 ? "i32" : "i64";
        else
            return sizeof(T) == 1 ? "u8" : sizeof(T) == 2 ? "u16" : sizeof(T) == 4 ? "u32" : "u64";
    }
    void Tag(const char* t) {
        if (!_text.empty()) _text += ' ';
        _text += t;
    }
    std::string _text;
};

}  // namespace qs::net
