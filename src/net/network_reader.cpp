/*
 * Reads the variable-length parts of a message: a 32-bit count comes first and is checked against
 * its cap, and then ReadRaw takes that many bytes as a view.
 */
#include "net/network_reader.h"

namespace qs::net {

std::string NetworkReader::ReadString() {
    const auto n = ReadNumber<std::uint32_t>();
    if (_failed) return {};
    if (n > _limits.maxString) {
        Fail("string longer than allowed");
        return {};
    }
    auto raw = ReadRaw(n);
    return std::string(reinterpret_cast<const char*>(raw.data()), raw.size());
}

std::span<const std::uint8_t> NetworkReader::ReadBlockView() {
    const auto n = ReadNumber<std::uint32_t>();
    if (_failed) return {};
    if (n > _limits.maxBlock) {
        Fail("byte block longer than allowed");
        return {};
    }
    return ReadRaw(n);
}

std::vector<std::uint8_t> NetworkReader::ReadBytes() {
    // Copies the view, so the result outlives the message. A failed read and an empty block both
    // give an empty vector; failed() tells them apart.
    auto view = ReadBlockView();
    return std::vector<std::uint8_t>(view.begin(), view.end());
}

std::span<const std::uint8_t> NetworkReader::ReadRaw(std::size_t n) {
    if (!Need(n)) return {};
    auto out = _bytes.subspan(_pos, n);
    _pos += n;
    return out;
}

}  // namespace qs::net
