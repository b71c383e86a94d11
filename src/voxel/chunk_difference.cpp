#include "voxel/chunk_difference.h"

#include "voxel/content_catalogue.h"

namespace qs::voxel {

ChunkDifference ChunkDifference::Between(const Chunk& generated, const Chunk& current) {
    ChunkDifference d;
    if (!(generated.IsUniform() && current.IsUniform() && generated.Get(0) == current.Get(0)))
        for (int i = 0; i < CHUNK_VOLUME; ++i)
            if (const Cell c = current.Get(i); c != generated.Get(i)) d.cells.push_back({static_cast<std::uint16_t>(i), c});
    d.extras = current.extras();
    return d;
}

bool ChunkDifference::ApplyTo(const Chunk& generated, const ContentCatalogue& content, Chunk& out,
                              std::string* error) const {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    Chunk result(out.coord());
    result.CopyContentFrom(generated);
    result.ClearExtras();
    for (const CellChange& c : cells) result.Set(c.index, c.cell);
    for (const VoxelExtra& e : extras) {
        const VoxelDefinition* def = content.Voxel(result.TypeAt(e.index));
        if (!def) return fail("extra on an empty voxel");
        if (e.damage > 0 && e.damage >= def->resistancePoints) return fail("damage beyond resistance");
        result.SetDamage(e.index, e.damage);
        result.SetTint(e.index, e.tint);
    }
    result.Compact();
    out.TakeContentFrom(std::move(result));
    return true;
}

}  // namespace qs::voxel
