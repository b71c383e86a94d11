#include "net/network_writer.h"

#include <cassert>
#include <limits>

namespace qs::net {

void NetworkWriter::WriteString(std::string_view s) {
    assert(s.size() <= std::numeric_limits<std::uint32_t>::max());
    WriteNumber(static_cast<std::uint32_t>(s.size()));
    _buffer.insert(_buffer.end(), s.begin(), s.end());
}

void NetworkWriter::WriteBytes(std::span<const std::uint8_t> bytes) {
    assert(bytes.size() <= std::numeric_limits<std::uint32_t>::max());
    WriteNumber(static_cast<std::uint32_t>(bytes.size()));
    WriteRaw(bytes);
}

}  // namespace qs::net
