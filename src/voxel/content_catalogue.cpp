#include "voxel/content_catalogue.h"

#include "engine/json_float.h"
#include "engine/json_int.h"
#include "engine/log.h"
#include "engine/runtime.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace qs::voxel {

using nlohmann::json;

namespace {

constexpr const char* ITEMS_FILE = "items.json";

// Returns an empty string when the file cannot be opened; ParseArray turns that into an empty
// array without a second error line.
std::string ReadFile(const std::string& path, Log& log) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log.Error("Content file {} cannot be opened", path);
        return {};
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A JSON array read from `text`, or an empty one with an error line when it is not an array.
json ParseArray(const std::string& text, const char* what, Log& log) {
    if (text.empty()) return json::array();
    // The false turns parse exceptions off, so broken text comes back as a discarded value and is
    // logged below instead of thrown.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) {
        log.Error("Content {} is not a JSON array; skipped", what);
        return json::array();
    }
    return doc;
}

// A colour of three or four components; anything else is reported and gives the fallback whole.
glm::vec4 ReadColor(const json& j, glm::vec4 fallback, const char* file, const std::string& owner, const char* key,
                    Log& log) {
    constexpr double LIMIT = std::numeric_limits<float>::max();
    glm::vec4 c = fallback;
    bool ok = j.is_array() && j.size() >= 3 && j.size() <= 4;
    for (std::size_t i = 0; ok && i < j.size(); ++i) {
        const auto v = JsonNumber(j[i], -LIMIT, LIMIT);
        ok = v.has_value();
        if (ok) c[static_cast<int>(i)] = static_cast<float>(*v);
    }
    if (ok) return c;
    log.Error("{}: \"{}\" of {} must be three or four numbers from {} to {}, not {}; the default is used", file, key,
              owner, -LIMIT, LIMIT, JsonShown(j));
    return fallback;
}

std::string Str(const json& j, const char* key, const std::string& fallback = {}) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}
bool Bool(const json& j, const char* key, bool fallback) {
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// Matching is case-sensitive, and out is written only on a match. Empty has no spelling here, so
// content cannot declare a type with that render type.
bool ParseRenderType(const std::string& s, RenderType& out) {
    static const std::pair<const char*, RenderType> names[] = {
        {"opaque", RenderType::Opaque},         {"cutout", RenderType::Cutout},
        {"transparent", RenderType::Transparent}, {"water", RenderType::Water},
        {"crossedQuad", RenderType::CrossedQuad}};
    for (auto& [n, t] : names)
        if (s == n) {
            out = t;
            return true;
        }
    return false;
}

bool ParseCategory(const json& j, ItemCategory& out) {
    if (j.is_number()) {
        const auto v = JsonWholeNumber(j, 0, 10);
        // The range alone would let 3 to 9 through, so the accepted numbers are listed one by one:
        // 10 passes, 5 fails and leaves out untouched.
        if (v && (*v == 0 || *v == 1 || *v == 2 || *v == 10)) {
            out = static_cast<ItemCategory>(*v);
            return true;
        }
        return false;
    }
    if (!j.is_string()) return false;
    std::string s = j.get<std::string>();
    if (s == "Voxel") out = ItemCategory::Voxel;
    else if (s == "Torch") out = ItemCategory::Torch;
    else if (s == "Model") out = ItemCategory::Model;
    else if (s == "General") out = ItemCategory::General;
    else return false;
    return true;
}

std::vector<double> ReadParams(const json& j) {
    std::vector<double> out;
    if (j.is_array())
        for (auto& v : j)
            if (v.is_number()) out.push_back(v.get<double>());
    return out;
}

}  // namespace

// Also names Empty, which ParseRenderType does not accept, so the two are not exact inverses.
const char* RenderTypeName(RenderType t) {
    switch (t) {
        case RenderType::Empty: return "empty";
        case RenderType::Opaque: return "opaque";
        case RenderType::Cutout: return "cutout";
        case RenderType::Transparent: return "transparent";
        case RenderType::Water: return "water";
        case RenderType::CrossedQuad: return "crossedQuad";
    }
    return "?";
}

namespace {

// A property as written: a JSON number was kept as its text, and a string as it is, so a number
// written as a string ("20") still reads as a number.
json PropertyValue(const std::string& text) {
    json v = json::parse(text, nullptr, false);
    return v.is_discarded() ? json(text) : v;
}

}  // namespace

void ItemDefinition::ReportUnfit(std::string_view key, const std::string& text, const char* wanted,
                                 const std::string& fallback) const {
    if (!log || _reported.count(key)) return;
    _reported.emplace(key);
    log->Error("{}: \"{}\" of item {} must be {}, not {}; {} is used", ITEMS_FILE, key, name, wanted,
               JsonShown(PropertyValue(text)), fallback);
}

float ItemDefinition::GetFloat(std::string_view key, float fallback) const {
    auto it = properties.find(key);
    if (it == properties.end()) return fallback;
    constexpr double LIMIT = std::numeric_limits<float>::max();
    if (auto v = JsonNumber(PropertyValue(it->second), -LIMIT, LIMIT)) return static_cast<float>(*v);
    ReportUnfit(key, it->second, fmt::format("a number from {} to {}", -LIMIT, LIMIT).c_str(), fmt::format("{}", fallback));
    return fallback;
}

int ItemDefinition::GetInt(std::string_view key, int fallback) const {
    auto it = properties.find(key);
    if (it == properties.end()) return fallback;
    constexpr int MIN = std::numeric_limits<int>::min(), MAX = std::numeric_limits<int>::max();
    if (auto v = JsonWholeNumber(PropertyValue(it->second), MIN, MAX)) return static_cast<int>(*v);
    ReportUnfit(key, it->second, fmt::format("a whole number from {} to {}", MIN, MAX).c_str(), std::to_string(fallback));
    return fallback;
}

std::string ItemDefinition::GetString(std::string_view key, const std::string& fallback) const {
    auto it = properties.find(key);
    return it == properties.end() ? fallback : it->second;
}

std::unique_ptr<ContentCatalogue> ContentCatalogue::LoadFolder(const std::string& folder, Log& log) {
    return FromJson(ReadFile(folder + "/voxels.json", log), ReadFile(folder + "/items.json", log),
                    ReadFile(folder + "/biomes.json", log), ReadFile(folder + "/worlds.json", log), log);
}

std::unique_ptr<ContentCatalogue> ContentCatalogue::FromJson(const std::string& voxels, const std::string& items,
                                                             const std::string& biomes, const std::string& worlds,
                                                             Log& log) {
    auto c = std::unique_ptr<ContentCatalogue>(new ContentCatalogue());
    c->ParseVoxels(voxels, log);
    c->ParseBiomes(biomes, log);
    c->ParseItems(items, log);
    c->ParseWorlds(worlds, log);
    c->Resolve(log);
    return c;
}

namespace {
struct CatalogueSlot {
    std::unique_ptr<ContentCatalogue> catalogue;
};
}  // namespace

// LoadFolder returns a catalogue even when files are unreadable, so a failed load leaves one with
// few or no entries in the slot, and later calls do not try again.
ContentCatalogue& ContentCatalogue::Of(Runtime& runtime) {
    auto& slot = runtime.Static<CatalogueSlot>();
    if (!slot.catalogue) slot.catalogue = LoadFolder(runtime.assetsDir() + "/voxel", runtime.log());
    return *slot.catalogue;
}

void ContentCatalogue::ParseVoxels(const std::string& text, Log& log) {
    constexpr const char* CONTENT_FILE = "voxels.json";
    for (const json& j : ParseArray(text, "voxels", log)) {
        VoxelDefinition v;
        v.name = Str(j, "name");
        if (v.name.empty() || v.name.size() > 32 || _voxelByName.count(v.name)) {
            log.Error("Voxel definition without a unique name of 1 to 32 characters; skipped");
            continue;
        }
        if (_voxels.size() >= MAX_CONTENT_VOXEL_TYPES) {
            log.Error("More than {} voxel definitions; {} skipped", MAX_CONTENT_VOXEL_TYPES, v.name);
            continue;
        }
        if (!ParseRenderType(Str(j, "renderType", "opaque"), v.renderType)) {
            log.Error("Voxel {} has an unknown render type; skipped", v.name);
            continue;
        }
        v.title = Str(j, "title", v.name);
        v.opacity =
            std::clamp(JsonInt(j, "opacity", v.renderType == RenderType::Opaque ? 15 : 2, CONTENT_FILE, log), 0, 15);
        v.light = std::clamp(JsonInt(j, "light", 0, CONTENT_FILE, log), 0, 15);
        v.resistancePoints = std::max(0, JsonInt(j, "resistancePoints", 10, CONTENT_FILE, log));
        v.collectable = Bool(j, "collectable", true);
        v.promotesTo = Str(j, "promotesTo");
        v.placeFacingPlayer = Bool(j, "placeFacingPlayer", false);
        v.dropItem = Str(j, "dropItem");
        if (auto it = j.find("textures"); it != j.end() && it->is_array())
            for (auto& t : *it)
                if (t.is_string()) v.textures.push_back(t.get<std::string>());
        v.icon = Str(j, "icon");
        v.buildSound = Str(j, "buildSound");
        v.pickupSound = Str(j, "pickupSound");
        v.destructionSound = Str(j, "destructionSound");
        if (auto it = j.find("tint"); it != j.end()) v.tint = ReadColor(*it, v.tint, CONTENT_FILE, v.name, "tint", log);
        v.id = static_cast<VoxelTypeId>(_voxels.size() + 1);
        _voxels.push_back(std::move(v));
        _voxelByName[_voxels.back().name] = &_voxels.back();
    }
}

void ContentCatalogue::ParseBiomes(const std::string& text, Log& log) {
    constexpr const char* CONTENT_FILE = "biomes.json";
    for (const json& j : ParseArray(text, "biomes", log)) {
        BiomeDefinition b;
        b.name = Str(j, "name");
        if (b.name.empty() || Biome(b.name)) {
            log.Error("Biome definition without a unique name; skipped");
            continue;
        }
        b.surfaceVoxel = Str(j, "surface", "Grass");
        b.subsurfaceVoxel = Str(j, "subsurface", "Dirt");
        b.subsurfaceDepth = std::clamp(JsonInt(j, "subsurfaceDepth", 3, CONTENT_FILE, log), 0, 64);
        b.treeDensity = JsonFloat(j, "treeDensity", 0.0f, CONTENT_FILE, log);
        b.plantDensity = JsonFloat(j, "plantDensity", 0.0f, CONTENT_FILE, log);
        b.treeTrunk = Str(j, "treeTrunk", "Wood");
        b.treeLeaves = Str(j, "treeLeaves", "Leaves");
        b.plant = Str(j, "plant");
        b.treeHeight = std::clamp(JsonInt(j, "treeHeight", 5, CONTENT_FILE, log), 1, 12);
        std::string color = Str(j, "mapColor", "#808080");
        if (color.size() == 7 && color[0] == '#') b.mapColor = static_cast<std::uint32_t>(std::strtoul(color.c_str() + 1, nullptr, 16));
        b.index = static_cast<int>(_biomes.size());
        _biomes.push_back(std::move(b));
    }
}

void ContentCatalogue::ParseItems(const std::string& text, Log& log) {
    constexpr const char* CONTENT_FILE = ITEMS_FILE;
    for (const json& j : ParseArray(text, "items", log)) {
        ItemDefinition it;
        it.name = Str(j, "name");
        if (it.name.empty() || _itemByName.count(it.name)) {
            log.Error("Item definition without a unique name; skipped");
            continue;
        }
        auto cat = j.find("category");
        if (cat == j.end() || !ParseCategory(*cat, it.category)) {
            log.Error("Item {} has no known category; skipped", it.name);
            continue;
        }
        it.title = Str(j, "title", it.name);
        it.icon = Str(j, "icon");
        if (auto c = j.find("color"); c != j.end()) it.color = ReadColor(*c, it.color, CONTENT_FILE, it.name, "color", log);
        it.worldTemplate = Str(j, "worldTemplate");
        it.handModelTemplate = Str(j, "handModelTemplate");
        it.useSound = Str(j, "useSound");
        it.pickupSound = Str(j, "pickupSound");
        if (it.category == ItemCategory::Voxel) {
            it.voxelType = Voxel(Str(j, "voxelType"));
            if (!it.voxelType) {
                log.Error("Block item {} names no known voxel type; skipped", it.name);
                continue;
            }
        } else if (it.category == ItemCategory::Torch && j.contains("voxelType")) {
            // A torch stands in the world as a block of its own, and breaking it gives the torch back.
            it.voxelType = Voxel(Str(j, "voxelType"));
            if (!it.voxelType) {
                log.Error("Torch item {} names no known voxel type; skipped", it.name);
                continue;
            }
        }
        if (auto p = j.find("properties"); p != j.end() && p->is_object())
            for (auto& [k, v] : p->items()) it.properties[k] = v.is_string() ? v.get<std::string>() : v.dump();
        it.log = &log;
        _items.push_back(std::move(it));
        _itemByName[_items.back().name] = &_items.back();
        if (_items.back().voxelType) _blockItems.emplace(_items.back().voxelType, &_items.back());
    }
}

void ContentCatalogue::ParseWorlds(const std::string& text, Log& log) {
    constexpr const char* CONTENT_FILE = "worlds.json";
    for (const json& j : ParseArray(text, "worlds", log)) {
        WorldDefinition w;
        w.name = Str(j, "name");
        if (w.name.empty() || World(w.name)) {
            log.Error("World definition without a unique name; skipped");
            continue;
        }
        w.seed = JsonInt<std::int32_t>(j, "seed", 0, CONTENT_FILE, log);
        w.waterLevel = JsonInt(j, "waterLevel", 24, CONTENT_FILE, log);
        w.moistureScale = std::max(1.0, JsonFloat(j, "moistureScale", 96.0, CONTENT_FILE, log));
        w.waterVoxel = Str(j, "waterVoxel", "Water");
        w.deepVoxel = Str(j, "deepVoxel", "Stone");
        // The vertical range is walked per column every frame; a few dozen layers at most.
        w.minChunkY = std::clamp(JsonInt(j, "minChunkY", 0, CONTENT_FILE, log), -32, 32);
        w.maxChunkY = std::clamp(JsonInt(j, "maxChunkY", 7, CONTENT_FILE, log), w.minChunkY, w.minChunkY + 31);
        bool ok = true;
        if (auto t = j.find("terrain"); t != j.end() && t->is_array())
            for (auto& s : *t) {
                TerrainStep step;
                if (!ParseTerrainOperation(Str(s, "operation"), step.operation)) {
                    log.Error("World {} has a terrain step with an unknown operation; skipped", w.name);
                    ok = false;
                    break;
                }
                if (auto p = s.find("params"); p != s.end()) step.params = ReadParams(*p);
                w.terrain.push_back(std::move(step));
            }
        if (!ok) continue;
        if (auto b = j.find("biomes"); b != j.end() && b->is_array())
            for (auto& r : *b) {
                BiomeRule rule;
                rule.biome = Str(r, "biome");
                rule.minHeight = JsonFloat(r, "minHeight", rule.minHeight, CONTENT_FILE, log);
                rule.maxHeight = JsonFloat(r, "maxHeight", rule.maxHeight, CONTENT_FILE, log);
                rule.minMoisture = JsonFloat(r, "minMoisture", 0.0, CONTENT_FILE, log);
                rule.maxMoisture = JsonFloat(r, "maxMoisture", 1.0, CONTENT_FILE, log);
                w.biomes.push_back(rule);
            }
        if (auto d = j.find("details"); d != j.end() && d->is_array())
            for (auto& e : *d) {
                DetailDefinition det;
                std::string kind = Str(e, "kind");
                if (kind == "trees") det.kind = DetailKind::Trees;
                else if (kind == "plants") det.kind = DetailKind::Plants;
                else {
                    log.Error("World {} has a detail generator of unknown kind {}; skipped", w.name, kind);
                    continue;
                }
                if (auto p = e.find("params"); p != e.end()) det.params = ReadParams(*p);
                w.details.push_back(std::move(det));
            }
        _worlds.push_back(std::move(w));
    }
}

// Runs once every list is complete, so a name may refer to an entry further down its file. A name
// that is not found is logged, and the entry holding it stays in the catalogue.
void ContentCatalogue::Resolve(Log& log) {
    for (auto& v : _voxels) {
        if (v.promotesTo.empty()) continue;
        if (const VoxelDefinition* p = Voxel(v.promotesTo)) v.promotesToId = p->id;
        else log.Error("Voxel {} promotes to unknown type {}", v.name, v.promotesTo);
    }
    auto id = [&](const std::string& name) -> VoxelTypeId {
        // An empty name means no voxel and passes silently; an unknown one is logged. Both end as
        // EMPTY_VOXEL.
        if (name.empty()) return EMPTY_VOXEL;
        const VoxelDefinition* v = Voxel(name);
        if (!v) log.Error("Biome content names unknown voxel type {}", name);
        return v ? v->id : EMPTY_VOXEL;
    };
    for (auto& b : _biomes) {
        b.surfaceId = id(b.surfaceVoxel);
        b.subsurfaceId = id(b.subsurfaceVoxel);
        b.trunkId = id(b.treeTrunk);
        b.leavesId = id(b.treeLeaves);
        b.plantId = id(b.plant);
    }
    for (auto& w : _worlds)
        for (auto& r : w.biomes) {
            const BiomeDefinition* b = Biome(r.biome);
            if (!b) log.Error("World {} names unknown biome {}", w.name, r.biome);
            // With -1 the rule keeps its place in the list, and Biome(int) answers null for it.
            r.biomeIndex = b ? b->index : -1;
        }
    // Every voxel type without a block item of its own gets one, named after the type.
    for (auto& v : _voxels) {
        // Items from the content are already registered, so they take precedence and only types
        // without one reach the code below.
        if (_blockItems.count(&v)) continue;
        ItemDefinition it;
        it.name = v.name;
        it.title = v.title;
        it.category = ItemCategory::Voxel;
        it.voxelType = &v;
        it.icon = v.icon;
        it.color = v.tint;
        it.pickupSound = v.pickupSound;
        // The type's name may already belong to an item of another category: with a model item
        // Lamp beside a voxel type Lamp, the block item becomes LampBlock.
        // Item(ItemCategory::Voxel, "Lamp") still finds it, because that lookup goes through the
        // type.
        if (_itemByName.count(it.name)) it.name = v.name + "Block";
        _items.push_back(std::move(it));
        _itemByName.emplace(_items.back().name, &_items.back());
        _blockItems.emplace(&v, &_items.back());
    }
}

const VoxelDefinition* ContentCatalogue::Voxel(std::string_view name) const {
    auto it = _voxelByName.find(std::string(name));
    return it == _voxelByName.end() ? nullptr : it->second;
}
const VoxelDefinition* ContentCatalogue::Voxel(VoxelTypeId id) const {
    return id >= 1 && id <= _voxels.size() ? &_voxels[id - 1] : nullptr;
}
const ItemDefinition* ContentCatalogue::Item(ItemCategory category, std::string_view name) const {
    if (category == ItemCategory::Voxel) {
        // A block item is found by its voxel type's name as well as by its own.
        if (const VoxelDefinition* v = Voxel(name)) return BlockItem(*v);
    }
    const ItemDefinition* it = Item(name);
    return it && it->category == category ? it : nullptr;
}
const ItemDefinition* ContentCatalogue::Item(std::string_view name) const {
    auto it = _itemByName.find(std::string(name));
    return it == _itemByName.end() ? nullptr : it->second;
}
const ItemDefinition* ContentCatalogue::BlockItem(const VoxelDefinition& voxel) const {
    auto it = _blockItems.find(&voxel);
    return it == _blockItems.end() ? nullptr : it->second;
}
const BiomeDefinition* ContentCatalogue::Biome(std::string_view name) const {
    for (auto& b : _biomes)
        if (b.name == name) return &b;
    return nullptr;
}
const BiomeDefinition* ContentCatalogue::Biome(int index) const {
    return index >= 0 && index < static_cast<int>(_biomes.size()) ? &_biomes[index] : nullptr;
}
const WorldDefinition* ContentCatalogue::World(std::string_view name) const {
    for (auto& w : _worlds)
        if (w.name == name) return &w;
    return nullptr;
}

const char* TerrainOperationName(TerrainOperation op) {
    switch (op) {
        case TerrainOperation::Constant: return "constant";
        case TerrainOperation::Noise: return "noise";
        case TerrainOperation::Island: return "island";
        case TerrainOperation::Ridges: return "ridges";
        case TerrainOperation::Floor: return "floor";
    }
    return "?";
}

// Compares against TerrainOperationName, so each spelling is written once. A new operation needs a
// case there and a place in this list, or worlds that name it are skipped.
bool ParseTerrainOperation(const std::string& text, TerrainOperation& out) {
    for (auto op : {TerrainOperation::Constant, TerrainOperation::Noise, TerrainOperation::Island,
                    TerrainOperation::Ridges, TerrainOperation::Floor})
        if (text == TerrainOperationName(op)) {
            out = op;
            return true;
        }
    return false;
}

// Changes only the first island step and answers false when there is none. Missing parameters are
// added so both slots exist, and further ones are kept: with radius 100 and slope 2, {5} becomes
// {100, 2} and {5, 6, 7} becomes {100, 2, 7}.
bool WorldDefinition::SetIslandParameters(double radius, double slope) {
    for (auto& s : terrain)
        if (s.operation == TerrainOperation::Island) {
            if (s.params.size() < 2) s.params.resize(2, 0);
            s.params[0] = radius;
            s.params[1] = slope;
            return true;
        }
    return false;
}

}  // namespace qs::voxel
