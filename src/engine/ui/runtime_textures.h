// Pixels made while the game runs (downloaded ad creatives) that images show by name beside the
// files of the assets folder. A RawImage whose texture is "runtime:NAME" shows the entry NAME;
// the client uploads it when first drawn and again when the entry is replaced. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs {
class Runtime;
}

namespace qs::ui {

struct RuntimeTexture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, top row first
};

class RuntimeTextures {
public:
    static constexpr std::string_view PREFIX = "runtime:";

    static RuntimeTextures& Of(Runtime& runtime);

    // The texture name an image uses to show `name`.
    static std::string TextureName(const std::string& name) { return std::string(PREFIX) + name; }
    void Set(const std::string& name, std::shared_ptr<const RuntimeTexture> texture) { _textures[name] = std::move(texture); }
    void Remove(const std::string& name) { _textures.erase(name); }
    // By texture name ("runtime:NAME"); null for any other name or a missing entry.
    std::shared_ptr<const RuntimeTexture> Find(std::string_view textureName) const;
    std::size_t size() const { return _textures.size(); }

private:
    std::map<std::string, std::shared_ptr<const RuntimeTexture>, std::less<>> _textures;
};

}  // namespace qs::ui
