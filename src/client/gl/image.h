// An RGBA8 picture in memory (rows top to bottom), read from and written to PNG files, and the
// comparison the reference-image test uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qs::client {

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

    bool empty() const { return width <= 0 || height <= 0; }
    static Image Load(const std::string& path, std::string* error = nullptr);
    bool WritePng(const std::string& path, std::string* error = nullptr) const;
    // The current GL read buffer, flipped so the first row is the top of the screen.
    static Image ReadFramebuffer(int width, int height);
};

struct ImageDifference {
    double meanAbsolute = 0;     // mean over every channel of |a - b|, 0..255
    double fractionOver = 0;     // share of pixels where some channel differs by more than the threshold
    bool sizeMismatch = false;
};
ImageDifference CompareImages(const Image& a, const Image& b, int threshold);

}  // namespace qs::client
