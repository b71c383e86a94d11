/*
 * Looks textures up in a per-runtime registry; the prefix is checked and cut off first, because
 * the entries are stored without it.
 */
#include "engine/ui/runtime_textures.h"

#include "engine/runtime.h"

namespace qs::ui {

RuntimeTextures& RuntimeTextures::Of(Runtime& runtime) { return runtime.Static<RuntimeTextures>(); }

std::shared_ptr<const RuntimeTexture> RuntimeTextures::Find(std::string_view textureName) const {
    if (textureName.substr(0, PREFIX.size()) != PREFIX) return nullptr;
    auto it = _textures.find(textureName.substr(PREFIX.size()));
    return it == _textures.end() ? nullptr : it->second;
}

}  // namespace qs::ui
