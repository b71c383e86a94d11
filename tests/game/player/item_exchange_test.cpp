// Items between a client's inventory and the world, through the server: a throw takes one unit
// out of the hand and sends it flying from the thrower, a dropped entry lies on a circle around
// the player with its full quantity, and the server refuses throws that start out of reach.
#include "game/world/world_state.h"
#include "support/object_session.h"

#include <algorithm>
#include <set>

namespace qs::test {
namespace {

using game::NetworkItem;

// Each test follows one pattern: note which items the server has, act as the client, step the
// session so that the command travels, then look only at the items added since. All counts are
// taken on the server, whose items decide what is really in the world.
class ItemExchange : public ObjectSession {
protected:
    void SetUp() override { StartSession(1); }
    voxel::PlayerInventory& Inventory(TestRuntime& t) { return voxel::VoxelPlayer::Current(*t.runtime)->inventory; }
    std::set<NetworkItem*> ItemsOnServer() {
        auto found = (*host)->scenes().FindObjectsOfType<NetworkItem>();
        return {found.begin(), found.end()};
    }
    // What the server made since `before`.
    std::vector<NetworkItem*> NewItems(const std::set<NetworkItem*>& before) {
        // Entries of `before` are compared by address and not read through, so an item destroyed
        // since then does no harm here.
        std::vector<NetworkItem*> made;
        for (NetworkItem* i : ItemsOnServer())
            if (!before.count(i)) made.push_back(i);
        return made;
    }
};

TEST_F(ItemExchange, ThrowingTheLastUnitEmptiesTheHandAndTheItemFliesFromTheThrower) {
    game::NetworkPlayer& own = Local(*peers[1]);
    voxel::PlayerInventory& inventory = Inventory(*peers[1]);
    const voxel::ContentCatalogue& theirs = voxel::ContentCatalogue::Of(*peers[1]->runtime);
    const voxel::ItemDefinition* potion = theirs.Item("Potion");
    const float potions = inventory.GetItemQuantity(potion);
    ASSERT_GE(potions, 1) << "the starting items hold potions";
    if (potions > 1) inventory.ConsumeItem(potion, potions - 1);
    ASSERT_TRUE(inventory.SetSelectedItemIndex(inventory.IndexOf(potion)));
    s.group.Step(3);
    ASSERT_EQ(s.OnServer(*peers[1]).currentItemName.get(), "Potion");

    const auto before = ItemsOnServer();
    own.ThrowCurrentItem();
    EXPECT_FLOAT_EQ(inventory.GetItemQuantity(potion), 0);
    EXPECT_EQ(own.currentItem(), nullptr) << "the last unit left the hand";
    s.group.Step(3);
    EXPECT_EQ(s.OnServer(*peers[1]).currentItemName.get(), "");
    const auto thrown = NewItems(before);
    ASSERT_EQ(thrown.size(), 1u);
    EXPECT_EQ(thrown[0]->itemDefinition, Content().Item("Potion"));
    EXPECT_FLOAT_EQ(thrown[0]->quantity.get(), 1);
    EXPECT_FLOAT_EQ(glm::length(thrown[0]->initialVelocity), 15);
    EXPECT_LT(glm::distance(thrown[0]->transform().position(), s.OnServer(*peers[1]).transform().position()), 3.0f);

    // With nothing selected there is nothing to throw.
    own.ThrowCurrentItem();
    s.group.Step(3);
    EXPECT_EQ(NewItems(before).size(), 1u);
}

TEST_F(ItemExchange, DroppedEntriesLieOnACircleAroundThePlayer) {
    game::NetworkPlayer& own = Local(*peers[1]);
    const glm::vec3 centre = s.OnServer(*peers[1]).transform().position();
    s.OnServer(*peers[1]).serverInventory().Add(Content().Item(voxel::ItemCategory::Voxel, "Sand"), 4 * 3.5f);
    struct Case {
        std::int32_t rotation;
        glm::vec3 offset;
    };
    for (const Case& c : {Case{0, {0, 0, 2}}, Case{90, {2, 0, 0}}, Case{180, {0, 0, -2}}, Case{270, {-2, 0, 0}}}) {
        const auto before = ItemsOnServer();
        own.SendCommand(&game::NetworkPlayer::CmdDropItem, static_cast<std::int32_t>(voxel::ItemCategory::Voxel),
                        std::string("Sand"), 3.5f, c.rotation);
        s.group.Step(2);
        const auto dropped = NewItems(before);
        ASSERT_EQ(dropped.size(), 1u) << c.rotation;
        const glm::vec3 at = dropped[0]->transform().position();
        EXPECT_NEAR(at.x, centre.x + c.offset.x, 0.05f) << c.rotation;
        EXPECT_NEAR(at.z, centre.z + c.offset.z, 0.05f) << c.rotation;
        EXPECT_FLOAT_EQ(dropped[0]->quantity.get(), 3.5f) << "the full quantity";
        EXPECT_EQ(dropped[0]->voxelTypeName.get(), "Sand");
    }
    const auto before = ItemsOnServer();
    own.SendCommand(&game::NetworkPlayer::CmdDropItem, static_cast<std::int32_t>(voxel::ItemCategory::Model),
                    std::string("NoSuchThing"), 1.0f, 0);
    s.group.Step(2);
    EXPECT_TRUE(NewItems(before).empty()) << "an item the server cannot resolve makes nothing";
}

TEST_F(ItemExchange, DeathScattersEveryEntryRoundTheBodyAndAnEmptyInventoryNothing) {
    game::NetworkPlayer& onServer = s.OnServer(*peers[1]);
    voxel::PlayerInventory& inventory = Inventory(*peers[1]);
    const voxel::ContentCatalogue& theirs = voxel::ContentCatalogue::Of(*peers[1]->runtime);
    // Four entries, on both sides.
    const std::pair<const char*, float> carried[] = {{"Sand", 3}, {"Bow", 1}, {"Bomb", 5}, {"Potion", 2}};
    inventory.Clear();
    for (const auto& [name, quantity] : carried) inventory.AddInventoryItem(theirs.Item(name), quantity);
    std::vector<voxel::InventoryEntry> same;
    for (const auto& [name, quantity] : carried) same.push_back({Content().Item(name), quantity});
    onServer.serverInventory().TakeOver(same);
    const glm::vec3 centre = onServer.transform().position();

    const auto before = ItemsOnServer();
    onServer.health = 0;
    ASSERT_TRUE(s.group.StepUntil([&] { return NewItems(before).size() == 4; }, 30));
    // Entry i of 4 lies 360 / 4 * i degrees round from the world's forward axis, 2 away.
    const glm::vec3 offsets[] = {{0, 0, 2}, {2, 0, 0}, {0, 0, -2}, {-2, 0, 0}};
    for (NetworkItem* item : NewItems(before)) {
        const std::string name = item->itemDefinition->category == voxel::ItemCategory::Voxel ? item->voxelTypeName.get()
                                                                                              : item->itemDefinition->name;
        const auto i = static_cast<std::size_t>(
            std::find_if(std::begin(carried), std::end(carried), [&](const auto& c) { return name == c.first; }) - std::begin(carried));
        ASSERT_LT(i, 4u) << name;
        const glm::vec3 at = item->transform().position();
        EXPECT_NEAR(at.x, centre.x + offsets[i].x, 0.05f) << name;
        EXPECT_NEAR(at.z, centre.z + offsets[i].z, 0.05f) << name;
        EXPECT_FLOAT_EQ(item->quantity.get(), carried[i].second) << name << ": the full quantity";
    }
    EXPECT_EQ(inventory.count(), 0);
    EXPECT_TRUE(onServer.serverInventory().entries().empty());
    EXPECT_EQ(Local(*peers[1]).currentItem(), nullptr);

    // Back, carrying nothing, and dead again: nothing more lies about.
    onServer.health = 200;
    ASSERT_TRUE(s.group.StepUntil([&] { return !Local(*peers[1]).gameOver(); }, 30));
    const auto after = ItemsOnServer();
    onServer.health = 0;
    ASSERT_TRUE(s.group.StepUntil([&] { return Local(*peers[1]).gameOver(); }, 30));
    s.group.Step(10);
    EXPECT_EQ(NewItems(after).size(), 0u);
    EXPECT_FALSE(host->log.Contains("CmdDropItem dropped"));
}

TEST_F(ItemExchange, AThrowMustStartAtTheThrower) {
    game::NetworkPlayer& own = Local(*peers[1]);
    const glm::vec3 at = s.OnServer(*peers[1]).transform().position();
    const auto before = ItemsOnServer();
    own.SendCommand(&game::NetworkPlayer::CmdItemThrow, at + glm::vec3(40, 0, 0), glm::vec3(0, 0, 1),
                    static_cast<std::int32_t>(voxel::ItemCategory::Model), std::string("Bow"));
    // A direction far longer than a unit vector gives no faster throw.
    own.SendCommand(&game::NetworkPlayer::CmdItemThrow, at + glm::vec3(0, 0.5f, 0), glm::vec3(0, 0, 1000),
                    static_cast<std::int32_t>(voxel::ItemCategory::Model), std::string("Bow"));
    s.group.Step(3);
    EXPECT_TRUE(host->log.Contains("Command CmdItemThrow dropped: argument position out of the player's reach"));
    const auto thrown = NewItems(before);
    ASSERT_EQ(thrown.size(), 1u);
    EXPECT_FLOAT_EQ(glm::length(thrown[0]->initialVelocity), 15);
}

}  // namespace
}  // namespace qs::test
