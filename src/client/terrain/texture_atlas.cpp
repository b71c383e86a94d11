#include "client/terrain/texture_atlas.h"

#include "client/gl/image.h"
#include "engine/log.h"
#include "voxel/voxel_definition.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace qs::client {

// With layer 0 taken here, loaded tiles start at layer 1, and the pixel vector is never empty when
// Upload reads it.
TextureAtlas::TextureAtlas() { AddFlat({1, 1, 1, 1}); }

TextureAtlas::~TextureAtlas() {
    if (_texture) glDeleteTextures(1, &_texture);
}

std::uint16_t TextureAtlas::AddLayer(const std::uint8_t* rgba) {
    const auto layer = static_cast<std::uint16_t>(layerCount());
    const std::size_t at = _pixels.size();
    _pixels.insert(_pixels.end(), rgba, rgba + TILE * TILE * 4);
    // Clear texels take the average colour of the tile's solid ones: smaller mipmaps then blend
    // toward the leaf's green rather than black, and a tile drawn without its holes is all leaf.
    std::uint8_t* tile = _pixels.data() + at;
    int sum[3] = {0, 0, 0}, solid = 0;
    for (int i = 0; i < TILE * TILE; ++i)
        if (tile[i * 4 + 3] >= 128) {
            for (int c = 0; c < 3; ++c) sum[c] += tile[i * 4 + c];
            ++solid;
        }
    if (solid > 0 && solid < TILE * TILE)
        for (int i = 0; i < TILE * TILE; ++i)
            if (tile[i * 4 + 3] < 128)
                for (int c = 0; c < 3; ++c) tile[i * 4 + c] = static_cast<std::uint8_t>(sum[c] / solid);
    return layer;
}

std::uint16_t TextureAtlas::AddFlat(const glm::vec4& color) {
    std::uint8_t tile[TILE * TILE * 4];
    // Clamping keeps out-of-range colours from wrapping round in a byte; 0.5 becomes 127.5 and is
    // rounded to 128.
    for (int i = 0; i < TILE * TILE; ++i)
        for (int c = 0; c < 4; ++c)
            tile[i * 4 + c] = static_cast<std::uint8_t>(std::lround(std::clamp(color[c], 0.0f, 1.0f) * 255.0f));
    return AddLayer(tile);
}

int TextureAtlas::LoadFolder(const std::string& folder, Log& log) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".png") files.push_back(entry.path());
    // A folder that can't be opened yields no entries, so ec is what tells it from an empty one.
    if (ec) {
        log.Error("Block textures could not be read from {}: {}", folder, ec.message());
        return 0;
    }
    std::sort(files.begin(), files.end());  // the same layers on every run
    int added = 0;
    for (const auto& path : files) {
        std::string error;
        Image img = Image::Load(path.string(), &error);
        if (img.empty()) {
            log.Warning("Block texture {} skipped: {}", path.string(), error);
            continue;
        }
        if (img.width != TILE || img.height != TILE) {
            log.Warning("Block texture {} skipped: {}x{} instead of {}x{}", path.string(), img.width, img.height, TILE, TILE);
            continue;
        }
        _byName[path.stem().string()] = AddLayer(img.rgba.data());
        ++added;
    }
    return added;
}

int TextureAtlas::Find(const std::string& name) const {
    auto it = _byName.find(name);
    return it == _byName.end() ? -1 : it->second;
}

std::uint16_t TextureAtlas::LayerFor(const voxel::VoxelDefinition& voxel, int index, Log& log) {
    const std::string name = index >= 0 && index < static_cast<int>(voxel.textures.size()) ? voxel.textures[index] : "";
    if (int layer = Find(name); layer >= 0) return static_cast<std::uint16_t>(layer);
    // The prefix keeps these entries apart from ordinary file stems. One key per voxel means all
    // its missing textures share a layer and warn once.
    const std::string key = "#flat:" + voxel.name;
    if (auto it = _byName.find(key); it != _byName.end()) return it->second;
    log.Warning("Voxel {} has no texture \"{}\"; drawn in its tint colour", voxel.name, name);
    return _byName[key] = AddFlat(voxel.tint);
}

void TextureAtlas::Upload() {
    if (!_texture) glGenTextures(1, &_texture);
    glBindTexture(GL_TEXTURE_2D_ARRAY, _texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, TILE, TILE, layerCount(), 0, GL_RGBA, GL_UNSIGNED_BYTE, _pixels.data());
    glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    // Pixel art stays crisp close up; mipmaps keep distant terrain from shimmering.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR);
    // Level 4 is the last one a 16 pixel tile has: 16, 8, 4, 2, 1.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, 4);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

}  // namespace qs::client
