/*
 * Moves RGBA8 pictures between files, the GL framebuffer and memory, and measures how far two of
 * them differ. Load and ReadFramebuffer both yield tightly packed rows from the top, the layout
 * WritePng expects.
 */
#include "client/gl/image.h"

#include <GL/glew.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <cstring>

namespace qs::client {

Image Image::Load(const std::string& path, std::string* error) {
    Image img;
    int channels = 0;
    // Asking for 4 channels makes stb_image expand the file to RGBA, so the size below holds
    // whatever `channels` reports.
    stbi_uc* data = stbi_load(path.c_str(), &img.width, &img.height, &channels, 4);
    if (!data) {
        if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable";
        return {};
    }
    img.rgba.assign(data, data + static_cast<std::size_t>(img.width) * img.height * 4);
    stbi_image_free(data);
    return img;
}

bool Image::WritePng(const std::string& path, std::string* error) const {
    if (empty()) {
        if (error) *error = "empty image";
        return false;
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        if (error) *error = "could not write " + path;
        return false;
    }
    return true;
}

Image Image::ReadFramebuffer(int width, int height) {
    Image img;
    img.width = width;
    img.height = height;
    img.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> tmp(row);
    // GL delivers the bottom row first, so rows are swapped in pairs; with height 5, rows 0 and 4
    // and rows 1 and 3 change places and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = img.rgba.data() + y * row;
        std::uint8_t* b = img.rgba.data() + (height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;  // a screenshot is opaque
    return img;
}

ImageDifference CompareImages(const Image& a, const Image& b, int threshold) {
    ImageDifference d;
    // Images of different size, or empty ones, get the worst scores, so a caller that checks only
    // the numbers still sees a mismatch.
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size() || a.empty()) {
        d.sizeMismatch = true;
        d.meanAbsolute = 255;
        d.fractionOver = 1;
        return d;
    }
    std::uint64_t sum = 0, over = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
        int worst = 0;
        // Alpha is left out. For two pixels, one of them off by 10 in red only, threshold 8 gives
        // a mean of 10 / 6 = 1.67 and a share of 0.5.
        for (int c = 0; c < 3; ++c) {
            int diff = std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c]));
            sum += diff;
            worst = std::max(worst, diff);
        }
        if (worst > threshold) ++over;
    }
    const double pixels = static_cast<double>(a.rgba.size() / 4);
    d.meanAbsolute = static_cast<double>(sum) / (pixels * 3);
    d.fractionOver = static_cast<double>(over) / pixels;
    return d;
}

}  // namespace qs::client
