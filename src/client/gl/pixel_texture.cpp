/*
 * Checks asset names and uploads PNG files as GL textures; LoadPixelTexture does not check the
 * name, so callers run IsSafeAssetName first.
 */
#include "client/gl/pixel_texture.h"

#include "client/gl/image.h"
#include "engine/log.h"

namespace qs::client {

bool IsSafeAssetName(const std::string& name, bool allowSubfolders) {
    // Two dots are refused anywhere, even inside a longer name such as "a..b".
    if (name.empty() || name.find("..") != std::string::npos || name.find('\\') != std::string::npos) return false;
    return allowSubfolders ? name.front() != '/' : name.find('/') == std::string::npos;
}

GLuint LoadPixelTexture(const std::string& folder, const std::string& name, Log& log, std::string_view kind) {
    std::string error;
    Image img = Image::Load(folder + "/" + name + ".png", &error);
    if (img.empty()) {
        log.Warning("{} \"{}\" not found: {}", kind, name, error);
        return 0;
    }
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The picture's top row goes up first, so it lies at v = 0.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    // The default minifying filter needs mipmaps, and none are made here.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);  // pixel art stays crisp
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return tex;
}

}  // namespace qs::client
