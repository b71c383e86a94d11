#include "net/network_writer.h"

#include <cassert>
#include <limits>

namespace qs::net {

void NetworkWriter::WriteString(std::string_view s) {
    assert(s.size() <= std::numeric_limits<std::uint32_t>::max());
    WriteNumber(static_cast<std::uint32_t>(s.size()));
    WriteRaw({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

void NetworkWriter::WriteBytes(std::span<const std::uint8_t> bytes) {
    assert(bytes.size() <= std::numeric_limits<std::uint32_t>::max());
    WriteNumber(static_cast<std::uint32_t>(bytes.size()));
    WriteRaw(bytes);
}

void NetworkWriter::WriteRaw(std::span<const std::uint8_t> bytes) {
    if (_measuring)
        _measured += bytes.size();
    else
        _buffer.insert(_buffer.end(), bytes.begin(), bytes.end());
}

}  // namespace qs::net
