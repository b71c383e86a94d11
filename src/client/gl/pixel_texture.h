// Textures read from PNG files under the assets folder, drawn pixel-sharp (nearest filtering), and
// the check that keeps a content-given name inside its folder.
#pragma once

#include <GL/glew.h>

#include <string>
#include <string_view>

namespace qs {
class Log;
}

namespace qs::client {

// Not empty, no "..", no backslash; a '/' only between folder names when `allowSubfolders`.
bool IsSafeAssetName(const std::string& name, bool allowSubfolders);

// `folder`/`name`.png as a 2D texture; 0, with "<kind> "name" not found: …" logged, when missing.
GLuint LoadPixelTexture(const std::string& folder, const std::string& name, Log& log, std::string_view kind);

}  // namespace qs::client
