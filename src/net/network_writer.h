// Appends values to a byte buffer in the wire encoding: little-endian fixed-width numbers,
// strings and byte blocks with a 32-bit length prefix, vectors and quaternions as floats.
// The same `Field` entry point is offered by NetworkReader, so a message or a synchronised type
// describes its fields once and serves both directions. A measuring writer runs the same
// encoding but only counts the bytes, so a size is known without building the payload.
#pragma once

#include "net/net_types.h"

#include <cstddef>
#include <cstdint>
#include <bit>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qs::net {

class NetworkWriter {
public:
    static constexpr bool WRITING = true;

    // A writer that keeps no bytes: size() is what the same calls would have written.
    static NetworkWriter Measuring() {
        NetworkWriter w;
        w._measuring = true;
        return w;
    }

    void Reset() {
        _buffer.clear();
        _measured = 0;
    }
    std::size_t size() const { return _measuring ? _measured : _buffer.size(); }
    const std::uint8_t* data() const { return _buffer.data(); }
    std::span<const std::uint8_t> bytes() const { return _buffer; }
    std::vector<std::uint8_t>& buffer() { return _buffer; }

    template <class T>
        requires std::is_arithmetic_v<T>
    void WriteNumber(T value) {
        static_assert(std::endian::native == std::endian::little, "the wire is little-endian; add swapping here");
        if (_measuring) [[unlikely]] {
            _measured += sizeof(T);
            return;
        }
        const std::size_t at = _buffer.size();
        _buffer.resize(at + sizeof(T));
        std::memcpy(_buffer.data() + at, &value, sizeof(T));
    }
    void WriteBool(bool v) { WriteNumber<std::uint8_t>(v ? 1 : 0); }
    void WriteString(std::string_view s);
    void WriteBytes(std::span<const std::uint8_t> bytes);  // length-prefixed block
    void WriteRaw(std::span<const std::uint8_t> bytes);    // no prefix

    // Overwrites a number already written at `offset` (length fields filled in afterwards).
    template <class T>
    void PatchNumber(std::size_t offset, T value) {
        if (_measuring) [[unlikely]]
            return;
        std::memcpy(_buffer.data() + offset, &value, sizeof(T));
    }

    // Generic entry point; the encodings of every type are in serialization.h.
    template <class T>
    void Field(const T& value);

private:
    std::vector<std::uint8_t> _buffer;
    std::size_t _measured = 0;  // bytes counted by a measuring writer
    bool _measuring = false;
};

}  // namespace qs::net
