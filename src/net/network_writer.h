// Appends values to a byte buffer in the wire encoding: little-endian fixed-width numbers,
// strings and byte blocks with a 32-bit length prefix, vectors and quaternions as floats.
// The same `Field` entry point is offered by NetworkReader, so a message or a synchronised type
// describes its fields once and serves both directions. A MeasuringWriter offers the same calls
// but only counts the bytes, so a size is known without building the payload; routines that
// write are templates over the writer, so the real writer pays nothing for that.
#pragma once

#include "net/net_types.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qs::net {

class ReplicatedObject;

class NetworkWriter {
public:
    static constexpr bool WRITING = true;

    void Reset() { _size = 0; }
    std::size_t size() const { return _size; }
    const std::uint8_t* data() const { return _buffer.data(); }
    std::span<const std::uint8_t> bytes() const { return {_buffer.data(), _size}; }
    // The bytes written, moved out; the writer is empty afterwards.
    std::vector<std::uint8_t> Release() {
        _buffer.resize(_size);
        _size = 0;
        return std::move(_buffer);
    }
    // Forgets what was written after the first `n` bytes.
    void Truncate(std::size_t n) { _size = std::min(_size, n); }

    template <class T>
        requires std::is_arithmetic_v<T>
    void WriteNumber(T value) {
        static_assert(std::endian::native == std::endian::little, "the wire is little-endian; add swapping here");
        if (_buffer.size() - _size < sizeof(T)) [[unlikely]]
            Grow(sizeof(T));
        std::memcpy(_buffer.data() + _size, &value, sizeof(T));
        _size += sizeof(T);
    }
    void WriteBool(bool v) { WriteNumber<std::uint8_t>(v ? 1 : 0); }
    void WriteString(std::string_view s);
    void WriteBytes(std::span<const std::uint8_t> bytes);  // length-prefixed block
    void WriteRaw(std::span<const std::uint8_t> bytes) { Append(bytes.data(), bytes.size()); }

    // Overwrites a number already written at `offset` (length fields filled in afterwards).
    template <class T>
    void PatchNumber(std::size_t offset, T value) {
        std::memcpy(_buffer.data() + offset, &value, sizeof(T));
    }

    // Generic entry point; the encodings of every type are in serialization.h.
    template <class T>
    void Field(const T& value);

    // The primitives those encodings are made of (NetworkReader has the same names).
    template <class T>
    void Number(const T& v) { WriteNumber(v); }
    void Bool(const bool& v) { WriteBool(v); }
    void String(const std::string& s) { WriteString(s); }
    void Bytes(const std::vector<std::uint8_t>& b) { WriteBytes(b); }
    void Reference(ReplicatedObject* const& o);

private:
    void Append(const void* bytes, std::size_t n);
    void Grow(std::size_t bytes);  // room for `bytes` more, at least doubling
    // Its size is the room made so far; `_size` bytes of it are written. Writing a number is then
    // a copy and an add, with no growth or zero-filling of the vector's own on the way.
    std::vector<std::uint8_t> _buffer;
    std::size_t _size = 0;
};

// Counts what a NetworkWriter given the same calls would write.
class MeasuringWriter {
public:
    static constexpr bool WRITING = true;

    void Reset() { _size = 0; }
    std::size_t size() const { return _size; }

    template <class T>
        requires std::is_arithmetic_v<T>
    void WriteNumber(T) { _size += sizeof(T); }
    void WriteBool(bool) { _size += 1; }
    void WriteString(std::string_view s) { _size += sizeof(std::uint32_t) + s.size(); }
    void WriteBytes(std::span<const std::uint8_t> bytes) { _size += sizeof(std::uint32_t) + bytes.size(); }
    void WriteRaw(std::span<const std::uint8_t> bytes) { _size += bytes.size(); }
    template <class T>
    void PatchNumber(std::size_t, T) {}

    template <class T>
    void Field(const T& value);

    template <class T>
    void Number(const T&) { _size += sizeof(T); }
    void Bool(const bool&) { _size += 1; }
    void String(const std::string& s) { WriteString(s); }
    void Bytes(const std::vector<std::uint8_t>& b) { WriteBytes(b); }
    void Reference(ReplicatedObject* const&) { _size += sizeof(NetId); }

private:
    std::size_t _size = 0;
};

}  // namespace qs::net
