// How each voxel type is drawn and lit, reduced to what lighting and meshing need, by type id:
// built once from the content catalogue and the texture layers.
#pragma once

#include "voxel/chunk.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace qs::voxel {
class ContentCatalogue;
}

namespace qs::client {

// Faces in the order +x, -x, +y, -y, +z, -z.
enum Face : std::uint8_t { FACE_POS_X, FACE_NEG_X, FACE_POS_Y, FACE_NEG_Y, FACE_POS_Z, FACE_NEG_Z, FACE_COUNT };

struct BlockLook {
    voxel::RenderType type = voxel::RenderType::Empty;
    std::array<std::uint16_t, FACE_COUNT> layers{};  // texture layer per face
    bool rotates = false;                            // honours the cell's texture rotation
    int resistancePoints = 0;                        // damage that breaks it; 0: never cracks
    int opacity = 0;                                 // light it stops, 0..15
    int light = 0;                                   // light it gives off, 0..15
    bool sways = false;                              // moves in the wind (plants, leaves)
};

class BlockLookTable {
public:
    // `layerOf` maps a texture name to its layer; textures per voxel: 1 (every face), 2 (top and
    // bottom, sides) or 3 (top, bottom, sides); more than 3 are taken as +x, -x, +y, -y, +z, -z.
    static BlockLookTable Build(const voxel::ContentCatalogue& content,
                                const std::function<std::uint16_t(const voxel::VoxelDefinition&, int)>& layerOf);
    void Set(voxel::VoxelTypeId id, const BlockLook& look);
    const BlockLook& Get(voxel::VoxelTypeId id) const {
        static const BlockLook EMPTY{};
        return id < _looks.size() ? _looks[id] : EMPTY;
    }
    // A full cell of an opaque type: it hides the faces behind it and stops all light.
    bool Opaque(voxel::Cell c) const {
        return (c >> 12) == 0 && Get(voxel::CellType(c)).type == voxel::RenderType::Opaque;
    }
    int OpacityOf(voxel::Cell c) const {
        const BlockLook& l = Get(voxel::CellType(c));
        return l.type == voxel::RenderType::Opaque && (c >> 12) != 0 ? 1 : l.opacity;  // a part block lets light by
    }

private:
    std::vector<BlockLook> _looks;  // index = type id
};

}  // namespace qs::client
