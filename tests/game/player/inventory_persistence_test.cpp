// The inventory kept between games under "Inventory": the stored text and what is read back of it
// (order, whole quantities, bad texts and bad members), and who keeps it in a game: the host
// continuing its game loads it and its server copy carries the same, a new world and a client
// of someone else's server start from the initial items.
#include "engine/preferences.h"
#include "game/player/save_and_loading_inventory.h"
#include "game/world/random_world.h"
#include "support/spine_session.h"
#include "voxel/content_catalogue.h"
#include "voxel/player_inventory.h"
#include "voxel/voxel_player.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

using game::SaveAndLoadingInventory;
using Stored = SaveAndLoadingInventory::StoredItems;

struct StoredInventory : ::testing::Test {
    const voxel::ItemDefinition* Item(const char* name) { return voxel::ContentCatalogue::Of(*rt).Item(name); }
    std::vector<std::pair<std::string, float>> Entries(const voxel::PlayerInventory& inventory) {
        std::vector<std::pair<std::string, float>> out;
        for (const auto& e : inventory.items()) out.emplace_back(e.item->name, e.quantity);
        return out;
    }
    TestRuntime rt;
};

TEST_F(StoredInventory, TotalsPerNameCutTowardZeroInTheOrderNamesFirstOccur) {
    const std::vector<voxel::InventoryEntry> entries = {{Item("Planks"), 2.7f}, {Item("Bomb"), 12},  {Item("Planks"), 3.2f},
                                                        {Item("Potion"), 0.4f}, {Item("Bone"), 1e30f}, {nullptr, 3}};
    EXPECT_EQ(SaveAndLoadingInventory::Encode(entries), R"({"Planks":5,"Bomb":12,"Potion":0,"Bone":100000})");
    EXPECT_EQ(SaveAndLoadingInventory::Encode({}), "{}");
}

TEST_F(StoredInventory, WhatIsNotAnObjectIsNoInventoryAndBadMembersAreSkipped) {
    for (const char* text : {"", "[1,2]", "12", "null", "\"Planks\"", "{", "{\"Planks\":12", "\xff\xfe"})
        EXPECT_FALSE(SaveAndLoadingInventory::Decode(text, rt->log())) << text;
    const auto kept = SaveAndLoadingInventory::Decode(
        R"({"Planks":12,"Bomb":-3,"Bow":2.5,"Arrow":1e9,"Fork":"3","Bone":true,"Potion":null,"Glass":[1],)"
        R"("Brick":3.0,"Sand":0,"Torch":100000,"Musket":18446744073709551615})",
        rt->log());
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, (Stored{{"Planks", 12}, {"Brick", 3}, {"Torch", 100000}}));
    EXPECT_TRUE(rt.log.Contains("The stored inventory's \"Bomb\" is -3, not a whole number from 1 to 100000; skipped"));
    EXPECT_TRUE(rt.log.Contains("... and 4 more bad members of the stored inventory skipped"));
}

TEST_F(StoredInventory, LoadingReadsTheStoredOrderOrFallsBackToTheInitialItems) {
    const std::vector<game::InventoryItemSetting> initial = {{"Bow", 1}, {"Arrow", 40}};
    const std::vector<game::InventoryItemSetting> quick = {{"Arrow"}, {"Bow"}};
    const struct {
        const char* stored;
        std::vector<std::pair<std::string, float>> loaded;
    } cases[] = {
        {R"({"Planks":12,"Nothing":3,"Bomb":1})", {{"Planks", 12}, {"Bomb", 1}}},  // an unknown item is skipped
        {R"({"Bomb":2.0,"Planks":-1})", {{"Bomb", 2}}},
        {"not json at all", {{"Bow", 1}, {"Arrow", 40}}},
        {"", {{"Bow", 1}, {"Arrow", 40}}},
    };
    for (const auto& c : cases) {
        rt->prefs().SetString("Inventory", c.stored);
        voxel::PlayerInventory inventory;
        SaveAndLoadingInventory::Loading(*rt, inventory, quick, initial);
        EXPECT_EQ(Entries(inventory), c.loaded) << c.stored;
        EXPECT_EQ(inventory.maxQuickItems(), 2) << c.stored;
        EXPECT_EQ(inventory.QuickItem(0), Item("Arrow")) << c.stored;
    }
    // Saved and read back: first-occurrence order, whole quantities.
    voxel::PlayerInventory carried;
    carried.AddInventoryItem(Item("Potion"), 2.9f);
    carried.AddInventoryItem(Item("Sand"), 7);
    SaveAndLoadingInventory::Save(*rt, carried.items());
    EXPECT_EQ(rt->prefs().GetString("Inventory"), R"({"Potion":2,"Sand":7})");
    voxel::PlayerInventory back;
    SaveAndLoadingInventory::Loading(*rt, back, quick, initial);
    EXPECT_EQ(Entries(back), (std::vector<std::pair<std::string, float>>{{"Potion", 2}, {"Sand", 7}}));
}

// In a game: who loads what.
struct KeptInventory : ::testing::Test {
    static constexpr const char* SAVED = R"({"Brick":7,"Torch":2})";
    static voxel::PlayerInventory& Own(TestRuntime& t) { return voxel::VoxelPlayer::Current(*t.runtime)->inventory; }
    static float Quantity(TestRuntime& t, const char* name) {
        return Own(t).GetItemQuantity(voxel::ContentCatalogue::Of(*t.runtime).Item(name));
    }
    bool Loaded(TestRuntime& t) {
        return s.group.StepUntil([&] { return SpineSession::LocalPlayer(t) && Own(t).count() > 0; }, 200000);
    }
    // Stored from an earlier game, and whether this process continues its last game.
    static std::function<void(Runtime&)> Stored(bool continues) {
        return [continues](Runtime& r) {
            r.prefs().SetString("Inventory", SAVED);
            game::RandomWorld::SetNewGame(r, !continues);
        };
    }
    SpineSession s;
};

TEST_F(KeptInventory, AHostContinuingItsGameLoadsItAndItsServerCopyCarriesTheSame) {
    TestRuntime& host = s.Host(Stored(true));
    ASSERT_TRUE(Loaded(host));
    EXPECT_EQ(Own(host).count(), 2);
    EXPECT_FLOAT_EQ(Quantity(host, "Brick"), 7);
    EXPECT_FLOAT_EQ(Quantity(host, "Pistol"), 0) << "no initial item besides";
    const game::ServerInventory& record = s.OnServer(host).serverInventory();
    ASSERT_EQ(record.entries().size(), 2u);
    EXPECT_EQ(record.entries()[0].item->name, "Brick");
    EXPECT_FLOAT_EQ(record.entries()[1].quantity, 2);
    // And it keeps it when it saves.
    Own(host).ConsumeItem(voxel::ContentCatalogue::Of(*host.runtime).Item("Brick"), 3);
    EXPECT_TRUE(SpineSession::LocalPlayer(host)->SaveInventory());
    EXPECT_EQ(host->prefs().GetString("Inventory"), R"({"Brick":4,"Torch":2})");
}

TEST_F(KeptInventory, ANewWorldAndAClientOfAnotherServerStartFromTheInitialItems) {
    TestRuntime& host = s.Host(Stored(false));
    TestRuntime& client = s.Join("c1", Stored(true));
    for (TestRuntime* t : {&host, &client}) {
        ASSERT_TRUE(Loaded(*t));
        EXPECT_FLOAT_EQ(Quantity(*t, "Brick"), 64) << t->runtime->options().name;
        EXPECT_FLOAT_EQ(Quantity(*t, "Pistol"), 1) << t->runtime->options().name;
        EXPECT_FLOAT_EQ(Quantity(*t, "Torch"), 5) << t->runtime->options().name;
    }
    EXPECT_FALSE(SpineSession::LocalPlayer(client)->SaveInventory()) << "what another's server gave is not kept";
    EXPECT_EQ(client->prefs().GetString("Inventory"), SAVED);
}

}  // namespace
}  // namespace qs::test
