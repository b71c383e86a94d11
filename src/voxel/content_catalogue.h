// The content every peer shares: voxel types, items, biomes and world definitions, loaded from
// JSON under assets/voxel/. Answers items by (category, name) and by name, and the block item of
// a voxel type. Each runtime loads its own copy; nothing changes it once loaded, so what an edit
// does is said by the edit's own options, never by the shared definitions.
#pragma once

#include "voxel/biome_definition.h"
#include "voxel/item_definition.h"
#include "voxel/voxel_definition.h"
#include "voxel/world_definition.h"

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qs {
class Log;
class Runtime;
}

namespace qs::voxel {

class ContentCatalogue {
public:
    // Loads voxels.json, items.json, biomes.json and worlds.json from `folder`. A file or entry that
    // cannot be read is logged and skipped; the rest of the content still loads.
    static std::unique_ptr<ContentCatalogue> LoadFolder(const std::string& folder, Log& log);
    // The same from JSON texts (tests, tools).
    static std::unique_ptr<ContentCatalogue> FromJson(const std::string& voxels, const std::string& items,
                                                      const std::string& biomes, const std::string& worlds,
                                                      Log& log);
    // The runtime's catalogue, loaded from its assets folder on first use.
    static ContentCatalogue& Of(Runtime& runtime);

    const VoxelDefinition* Voxel(std::string_view name) const;
    const VoxelDefinition* Voxel(VoxelTypeId id) const;
    const std::deque<VoxelDefinition>& voxels() const { return _voxels; }  // index = id - 1

    const ItemDefinition* Item(ItemCategory category, std::string_view name) const;
    const ItemDefinition* Item(std::string_view name) const;
    const ItemDefinition* BlockItem(const VoxelDefinition& voxel) const;
    const std::deque<ItemDefinition>& items() const { return _items; }

    const BiomeDefinition* Biome(std::string_view name) const;
    const BiomeDefinition* Biome(int index) const;
    const std::deque<BiomeDefinition>& biomes() const { return _biomes; }

    const WorldDefinition* World(std::string_view name) const;
    const std::vector<WorldDefinition>& worlds() const { return _worlds; }

private:
    void ParseVoxels(const std::string& text, Log& log);
    void ParseItems(const std::string& text, Log& log);
    void ParseBiomes(const std::string& text, Log& log);
    void ParseWorlds(const std::string& text, Log& log);
    void Resolve(Log& log);

    std::deque<VoxelDefinition> _voxels;  // deque: pointers stay valid as entries are added
    std::deque<ItemDefinition> _items;
    std::deque<BiomeDefinition> _biomes;
    std::vector<WorldDefinition> _worlds;
    std::unordered_map<std::string, VoxelDefinition*> _voxelByName;
    std::unordered_map<std::string, const ItemDefinition*> _itemByName;
    std::unordered_map<const VoxelDefinition*, const ItemDefinition*> _blockItems;
};

}  // namespace qs::voxel
