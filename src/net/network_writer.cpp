#include "net/network_writer.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>

namespace qs::net {

void NetworkWriter::Grow(std::size_t bytes) {
    _buffer.resize(std::max<std::size_t>(2 * _buffer.size(), _size + std::max<std::size_t>(bytes, 64)));
}

void NetworkWriter::Append(const void* bytes, std::size_t n) {
    if (n == 0) return;
    if (_buffer.size() - _size < n) Grow(n);
    std::memcpy(_buffer.data() + _size, bytes, n);
    _size += n;
}

void NetworkWriter::WriteString(std::string_view s) {
    assert(s.size() <= std::numeric_limits<std::uint32_t>::max());
    WriteNumber(static_cast<std::uint32_t>(s.size()));
    Append(s.data(), s.size());
}

void NetworkWriter::WriteBytes(std::span<const std::uint8_t> bytes) {
    assert(bytes.size() <= std::numeric_limits<std::uint32_t>::max());
    // The prefix takes four bytes: a block of 10 adds 14, an empty one 4.
    WriteNumber(static_cast<std::uint32_t>(bytes.size()));
    WriteRaw(bytes);
}

}  // namespace qs::net
