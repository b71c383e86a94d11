// Reads the size of a PNG file from its header, so end-to-end tests check screenshots without
// linking the client.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace qs::test {

inline bool PngSize(const std::string& path, int& width, int& height) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[24] = {};
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return false;
    static const unsigned char SIG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (int i = 0; i < 8; ++i)
        if (h[i] != SIG[i]) return false;
    auto be = [&](int at) { return (std::uint32_t(h[at]) << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
    width = static_cast<int>(be(16));
    height = static_cast<int>(be(20));
    return true;
}

}  // namespace qs::test
