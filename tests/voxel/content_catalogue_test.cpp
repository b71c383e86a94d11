// The item and voxel catalogue loaded from the shipped content: the items and worlds the game asks
// for by name, a block item for every voxel, and bad entries logged and skipped.
#include "engine/log.h"
#include "voxel/content_catalogue.h"

#include <gtest/gtest.h>

namespace qs::voxel {
namespace {

// Checks what the content catalogue holds after loading, by two routes. The shipped assets are
// read through LoadFolder, and the lookups by name, category and id are then compared with each
// other. Small JSON texts go through FromJson to see which entries are dropped and which only lose
// a number. Loading reports problems through the log it is given, so a test that counts messages
// attaches its capture before it loads.
std::unique_ptr<ContentCatalogue> Shipped(Log& log) { return ContentCatalogue::LoadFolder(QS_SOURCE_DIR "/assets/voxel", log); }

TEST(ContentCatalogue, ShipsTheItemsAndWorldsTheGameNames) {
    Log log("content", false);
    LogCapture cap;
    cap.AttachTo(log);
    auto c = Shipped(log);
    // Every captured line fails the test, but ADD_FAILURE does not stop it, so one run shows all
    // the messages together.
    for (const auto& line : cap.Lines()) ADD_FAILURE() << "content logged: " << line.text;

    struct Want {
        const char* name;
        ItemCategory category;
        const char* weaponType;
    };
    // Names and weaponType values are matched exactly and do not always agree: MusketBlade carries
    // Musket_Blade. An empty weaponType stands for HandVoxel and Potion, which have none to
    // report.
    const Want items[] = {{"HandVoxel", ItemCategory::Model, ""},   {"Bow", ItemCategory::Model, "Bow"},
                          {"Arrow", ItemCategory::General, "Arrow"}, {"Pistol", ItemCategory::Model, "Pistol"},
                          {"Musket", ItemCategory::Model, "Musket"}, {"MusketBlade", ItemCategory::Model, "Musket_Blade"},
                          {"Bone", ItemCategory::Model, "Bone"},     {"Fork", ItemCategory::Model, "Fork"},
                          {"SwordCurved", ItemCategory::Model, "Sword_Curved"},
                          {"SwordStraight", ItemCategory::Model, "Sword_Straight"},
                          {"Bomb", ItemCategory::General, "Bomb"},   {"Potion", ItemCategory::General, ""}};
    for (const Want& w : items) {
        const ItemDefinition* it = c->Item(w.category, w.name);
        // A fatal check, because the lines below dereference the item; the lookups by name after
        // the loop rely on it too.
        ASSERT_NE(it, nullptr) << w.name;
        EXPECT_EQ(it->GetString("weaponType"), w.weaponType) << w.name;
        if (std::string(w.name) != "HandVoxel") {
            // The default of -1 makes a missing hitDelay fail the check, just as a delay of zero
            // does. HandVoxel is exempt from both hit properties.
            EXPECT_GT(it->GetFloat("hitDelay", -1), 0) << w.name;
            EXPECT_TRUE(it->HasProperty("hitRange")) << w.name;
        }
    }
    EXPECT_EQ(c->Item("Bomb")->GetInt("hitDamageRadius", 0), 5);
    EXPECT_EQ(c->Item("Bomb")->GetFloat("explosionDelay", 0), 4.0f);
    EXPECT_EQ(c->Item("Potion")->GetInt("healthPoints", 0), 50);
    EXPECT_EQ(c->Item("Pistol")->GetInt("healthPoints", 0), 0) << "missing key gives the default";
    EXPECT_EQ(c->Item(ItemCategory::General, "Pistol"), nullptr) << "category must match";

    for (const char* biome : {"Beach", "Jungle", "Grassland", "Swamp", "Mountain"}) EXPECT_NE(c->Biome(biome), nullptr) << biome;
    ASSERT_NE(c->World("Island"), nullptr);
    EXPECT_EQ(c->World("Island")->terrain.size() > 0, true);
}

TEST(ContentCatalogue, EveryVoxelHasABlockItemFoundByTheVoxelName) {
    Log log("content", false);
    auto c = Shipped(log);
    const VoxelDefinition* stone = c->Voxel("Stone");
    ASSERT_NE(stone, nullptr);
    const ItemDefinition* block = c->BlockItem(*stone);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->category, ItemCategory::Voxel);
    EXPECT_EQ(block->voxelType, stone);
    EXPECT_EQ(c->Item(ItemCategory::Voxel, "Stone"), block);
    EXPECT_EQ(c->Voxel(stone->id), stone);
    const VoxelDefinition* slab = c->Voxel("StoneSlab");
    ASSERT_NE(slab, nullptr);
    EXPECT_EQ(slab->promotesToId, c->Voxel("Cobblestone")->id);
    EXPECT_EQ(c->Voxel("TallGrass")->renderType, RenderType::CrossedQuad);
    EXPECT_EQ(c->Voxel("Water")->renderType, RenderType::Water);
    // The torch gives light, and its block is the torch item: breaking one gives the torch back.
    const VoxelDefinition* torch = c->Voxel("Torch");
    ASSERT_NE(torch, nullptr);
    EXPECT_EQ(torch->light, 14);
    EXPECT_EQ(c->Voxel("Stone")->light, 0);
    EXPECT_EQ(c->BlockItem(*torch), c->Item(ItemCategory::Torch, "Torch"));
    EXPECT_EQ(c->Item(ItemCategory::Voxel, "Torch"), c->Item("Torch")) << "found by its voxel's name too";
}

TEST(ContentCatalogue, BadEntriesAreLoggedAndSkipped) {
    struct Case {
        const char* voxels;
        const char* items;
        const char* worlds;
        const char* expectedLog;
    };
    const Case cases[] = {
        {"{not json", "[]", "[]", "Content voxels is not a JSON array; skipped"},
        {R"([{"name": "A", "renderType": "glowing"}])", "[]", "[]", "Voxel A has an unknown render type; skipped"},
        {"[]", R"([{"name": "Thing", "category": "Weapon"}])", "[]", "Item Thing has no known category; skipped"},
        {"[]", R"([{"name": "B", "category": "Voxel", "voxelType": "Nope"}])", "[]", "Block item B names no known voxel type; skipped"},
        {"[]", R"([{"name": "T", "category": "Torch", "voxelType": "Nope"}])", "[]", "Torch item T names no known voxel type; skipped"},
        {"[]", "[]", R"([{"name": "W", "terrain": [{"operation": "volcano"}]}])",
         "World W has a terrain step with an unknown operation; skipped"},
        {nullptr, "[]", "[]", "More than 63 voxel definitions; V63 skipped"},
    };
    std::string many = "[";
    for (int i = 0; i < 64; ++i) many += (i ? "," : "") + std::string(R"({"name": "V)") + std::to_string(i) + R"("})";
    many += "]";
    for (const Case& k : cases) {
        Log log("content", false);
        LogCapture cap;
        cap.AttachTo(log);
        auto c = ContentCatalogue::FromJson(k.voxels ? k.voxels : many, k.items, "[]", k.worlds, log);
        EXPECT_EQ(cap.Count(LogLevel::Error, k.expectedLog), 1) << k.expectedLog;
        EXPECT_TRUE(c->worlds().empty());
        EXPECT_LE(c->voxels().size(), MAX_CONTENT_VOXEL_TYPES);
    }
}

TEST(ContentCatalogue, AnUnusableNumberIsLoggedAndTheRestOfTheEntryLoads) {
    Log log("content", false);
    LogCapture cap;
    cap.AttachTo(log);
    // Three numbers fail in different ways: 2.5 is not whole, 4294967296 is 2 to the 32nd and
    // would become 0 if cut to 32 bits, and the seed is too large even for an unsigned 64-bit
    // integer.
    auto c = ContentCatalogue::FromJson(R"([{"name": "Rock", "resistancePoints": 2.5}])",
                                        R"([{"name": "Odd", "category": 4294967296}])", "[]",
                                        R"([{"name": "W", "seed": 18888888888888888234, "waterLevel": 30}])", log);
    EXPECT_EQ(cap.Count(LogLevel::Error,
                        "worlds.json: \"seed\" must be a whole number from -2147483648 to "
                        "2147483647, not 1.888888888888889e+19; 0 is used"),
              1);
    // The fallback belongs to the field: resistancePoints falls back to 10, while the seed above
    // falls back to 0.
    EXPECT_EQ(cap.Count(LogLevel::Error,
                        "voxels.json: \"resistancePoints\" must be a whole number from -2147483648 "
                        "to 2147483647, not 2.5; 10 is used"),
              1);
    // A category number that wraps to a known one is still unknown.
    EXPECT_EQ(cap.Count(LogLevel::Error, "Item Odd has no known category; skipped"), 1);
    ASSERT_NE(c->World("W"), nullptr);
    EXPECT_EQ(c->World("W")->seed, 0);
    // The water level comes after the bad seed in the same entry, so 30 shows that reading went on
    // past it.
    EXPECT_EQ(c->World("W")->waterLevel, 30);
    ASSERT_NE(c->Voxel("Rock"), nullptr);
    EXPECT_EQ(c->Voxel("Rock")->resistancePoints, 10);
}


TEST(ContentCatalogue, FloatsOutOfRangeAreLoggedAndTheirDefaultsUsed) {
    Log log("content", false);
    LogCapture cap;
    cap.AttachTo(log);
    auto c = ContentCatalogue::FromJson(R"([{"name": "Rock", "tint": [1, 1e300, 1]}])", "[]",
                                        R"([{"name": "Dunes", "treeDensity": 1e300, "plantDensity": 0.25}])",
                                        R"([{"name": "W", "moistureScale": "wet"}])", log);
    const std::string range = "from -3.4028234663852886e+38 to 3.4028234663852886e+38";
    EXPECT_EQ(cap.Count(LogLevel::Error, "biomes.json: \"treeDensity\" must be a number " + range + ", not 1e+300; 0 is used"), 1);
    EXPECT_EQ(cap.Count(LogLevel::Error, "voxels.json: \"tint\" of Rock must be three or four numbers " + range +
                                             ", not [1,1e+300,1]; the default is used"),
              1);
    EXPECT_EQ(cap.Count(LogLevel::Error, "worlds.json: \"moistureScale\" must be a number from -1.7976931348623157e+308 "
                                         "to 1.7976931348623157e+308, not \"wet\"; 96 is used"),
              1);
    EXPECT_EQ(c->Biome("Dunes")->treeDensity, 0.0f);
    EXPECT_EQ(c->Biome("Dunes")->plantDensity, 0.25f);
    EXPECT_EQ(c->Voxel("Rock")->tint, glm::vec4(1, 1, 1, 1));
    EXPECT_EQ(c->World("W")->moistureScale, 96);
}

TEST(ContentCatalogue, ItemPropertiesUnfitForTheirReaderAreLoggedOnceAndGiveTheDefault) {
    Log log("content", false);
    LogCapture cap;
    cap.AttachTo(log);
    auto c = ContentCatalogue::FromJson(
        "[]",
        R"([{"name": "Gun", "category": "Model",
             "properties": {"half": 2.5, "whole": 7, "written": "20", "huge": 1e300, "word": "Pistol", "big": 3000000000}}])",
        "[]", "[]", log);
    const ItemDefinition& gun = *c->Item("Gun");
    const std::string whole = "must be a whole number from -2147483648 to 2147483647, not ";
    const std::string number = "must be a number from -3.4028234663852886e+38 to 3.4028234663852886e+38, not ";
    struct Case {
        const char* key;
        bool asInt;
        float expected;         // with a default of -1
        const char* errorTail;  // null: read without a line
    };
    const Case cases[] = {
        {"whole", true, 7, nullptr},        {"written", true, 20, nullptr},
        {"half", false, 2.5f, nullptr},     {"whole", false, 7, nullptr},
        {"big", false, 3e9f, nullptr},      {"half", true, -1, "2.5; -1 is used"},
        {"big", true, -1, "3000000000; -1 is used"},
        {"huge", false, -1, "1e+300; -1 is used"}, {"word", false, -1, "\"Pistol\"; -1 is used"},
    };
    for (const Case& k : cases) {
        for (int twice = 0; twice < 2; ++twice) {
            const float got = k.asInt ? static_cast<float>(gun.GetInt(k.key, -1)) : gun.GetFloat(k.key, -1);
            EXPECT_EQ(got, k.expected) << k.key;
        }
        if (k.errorTail) {
            EXPECT_EQ(cap.Count(LogLevel::Error, std::string("items.json: \"") + k.key + "\" of item Gun " +
                                                     (k.asInt ? whole : number) + k.errorTail),
                      1)
                << k.key << ": once however often it is read";
        }
    }
    EXPECT_EQ(cap.Lines().size(), 4u);
}

}  // namespace
}  // namespace qs::voxel
