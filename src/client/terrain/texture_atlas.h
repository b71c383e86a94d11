// The block textures as one array texture: every 16x16 tile under assets/textures/blocks is a
// layer, found by its file stem. A name without a file gets a flat layer of the voxel's tint,
// so missing art shows the right colour instead of breaking the terrain.
#pragma once

#include <GL/glew.h>
#include <glm/vec4.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace qs {
class Log;
}
namespace qs::voxel {
struct VoxelDefinition;
}

namespace qs::client {

class TextureAtlas {
public:
    static constexpr int TILE = 16;  // pixels per side of a tile

    TextureAtlas();  // layer 0 is plain white
    ~TextureAtlas();
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    // Adds every PNG in `folder`; files of the wrong size are logged and skipped.
    int LoadFolder(const std::string& folder, Log& log);
    // Layer of a tile by name, or -1.
    int Find(const std::string& name) const;
    // Layer for texture `index` of `voxel`, adding a flat tint layer (with one warning) on a miss.
    std::uint16_t LayerFor(const voxel::VoxelDefinition& voxel, int index, Log& log);
    std::uint16_t AddFlat(const glm::vec4& color);
    int layerCount() const { return static_cast<int>(_pixels.size() / (TILE * TILE * 4)); }

    // Uploads (or re-uploads) every layer with mipmaps; needs a current GL context.
    void Upload();
    GLuint texture() const { return _texture; }

private:
    std::uint16_t AddLayer(const std::uint8_t* rgba);
    std::vector<std::uint8_t> _pixels;  // layers one after another
    std::unordered_map<std::string, std::uint16_t> _byName;
    GLuint _texture = 0;
};

}  // namespace qs::client
