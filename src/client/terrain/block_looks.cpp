#include "client/terrain/block_looks.h"

#include "voxel/content_catalogue.h"

#include <algorithm>

namespace qs::client {

BlockLookTable BlockLookTable::Build(const voxel::ContentCatalogue& content,
                                     const std::function<std::uint16_t(const voxel::VoxelDefinition&, int)>& layerOf) {
    BlockLookTable table;
    for (const auto& def : content.voxels()) {
        BlockLook look;
        look.type = def.renderType;
        look.rotates = def.SupportsTextureRotation();
        look.resistancePoints = def.resistancePoints;
        look.opacity = std::clamp(def.opacity, 0, 15);
        look.light = std::clamp(def.light, 0, 15);
        // Grass and leaves move in the wind; a torch stands still, whatever its shape.
        look.sways = (def.renderType == voxel::RenderType::CrossedQuad || def.renderType == voxel::RenderType::Cutout) &&
                     look.light == 0;
        const int n = static_cast<int>(def.textures.size());
        auto layer = [&](int i) { return layerOf(def, std::min(i, std::max(0, n - 1))); };
        for (int f = 0; f < FACE_COUNT; ++f) {
            int tex = 0;
            if (n == 2) tex = (f == FACE_POS_Y || f == FACE_NEG_Y) ? 0 : 1;
            else if (n >= 3 && n < 6) tex = f == FACE_POS_Y ? 0 : f == FACE_NEG_Y ? 1 : 2;
            else if (n >= 6) tex = f;
            look.layers[f] = layer(tex);
        }
        table.Set(def.id, look);
    }
    return table;
}

void BlockLookTable::Set(voxel::VoxelTypeId id, const BlockLook& look) {
    if (id >= _looks.size()) _looks.resize(id + 1u);
    _looks[id] = look;
}

}  // namespace qs::client
