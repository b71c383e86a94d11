// Dropped items over a host and clients: what a client learns of a block item, the pickup zone
// that opens late, the flight to the first living toucher, delivery of whole units to the
// picker's own inventory, and removal of items that fell off the world or lost their item.
#include "engine/audio/audio_source.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/renderer.h"
#include "game/scenes/game_content.h"
#include "game/world/world_state.h"
#include "support/object_session.h"

namespace qs::test {
namespace {

using game::NetworkItem;

// Starts a host with two clients for each test. The tests take peers[1] and peers[2] as the
// clients and use the host to spawn items and read the server's state.
class DroppedItems : public ObjectSession {
protected:
    void SetUp() override { StartSession(2); }
};

TEST_F(DroppedItems, AClientKnowsABlockByItsVoxelNameAndShowsItsIcon) {
    const glm::vec3 at = s.OnServer(*peers[1]).transform().position() + glm::vec3(0, 3, 0);
    struct Case {
        const char* voxel;
        const char* dropped;  // what lies in the world
        const char* icon;
    };
    for (const Case& c : {Case{"Sand", "Sand", "icons/sand"}, Case{"Grass", "Dirt", "icons/dirt"}}) {
        NetworkItem& onServer = Spawn(Drops().DropVoxel(Content().Voxel(c.voxel), at));
        s.group.Step(2);
        auto* copy = CopyOn<NetworkItem>(*peers[1], onServer);
        ASSERT_NE(copy, nullptr) << c.voxel;
        EXPECT_EQ(copy->voxelTypeName.get(), c.dropped);
        const voxel::ContentCatalogue& theirs = voxel::ContentCatalogue::Of(*peers[1]->runtime);
        EXPECT_EQ(copy->itemDefinition, theirs.BlockItem(*theirs.Voxel(c.dropped))) << c.voxel;
        EXPECT_EQ(copy->gameObject().GetComponent<Renderer>()->material().mainTexture, c.icon);
        EXPECT_EQ(copy->gameObject().GetComponentInChildren<Rigidbody>(true), nullptr) << "clients do not simulate the fall";
        EXPECT_NE(onServer.rb, nullptr);
    }
}

TEST_F(DroppedItems, FactoriesMakeNothingWithoutAnItemOrAWorldTemplate) {
    EXPECT_EQ(Drops().DropItem(nullptr, {}, {1, 0, 0, 0}), nullptr);
    EXPECT_EQ(Drops().DropItem(Content().Item("HandVoxel"), {}, {1, 0, 0, 0}), nullptr) << "no world template";
    EXPECT_EQ(Drops().DropVoxel(nullptr, {}), nullptr);
    GameObject* bow = Drops().DropItem(Content().Item("Bow"), {1, 2, 3}, {1, 0, 0, 0});
    ASSERT_NE(bow, nullptr);
    EXPECT_EQ(bow->GetComponent<NetworkItem>()->itemDefinition, Content().Item("Bow"));
    EXPECT_EQ(bow->GetComponent<NetworkItem>()->voxelTypeName.get(), "") << "only blocks carry a voxel name";
    // A block item that breaks into another drops that one.
    GameObject* grass = Drops().DropItem(Content().Item(voxel::ItemCategory::Voxel, "Grass"), {}, {1, 0, 0, 0});
    ASSERT_NE(grass, nullptr);
    EXPECT_EQ(grass->GetComponent<NetworkItem>()->voxelTypeName.get(), "Dirt");
}

TEST_F(DroppedItems, ThePickupZoneOpensLateAndTheItemFliesToItsPicker) {
    game::NetworkPlayer& picker = s.OnServer(*peers[1]);
    const glm::vec3 ground = Floor(picker.transform().position());
    const auto Sand = [](TestRuntime& t) { return Quantity(t, "Sand", voxel::ItemCategory::Voxel); };
    const float before = Sand(*peers[1]), othersBefore = Sand(*peers[2]);
    NetworkItem& item = Spawn(Drops().DropVoxel(Content().Voxel("Sand"), ground + glm::vec3(0, 0.3f, 0)), 2.9f);
    // Frames of 1/60 s: the zone is shut for the first 0.75 s however close the player stands.
    s.group.Step(44);
    EXPECT_EQ(item.currentNetworkPlayer, nullptr) << "picked up before the zone opened";
    EXPECT_NEAR(item.transform().position().y, ground.y + 0.125f, 0.05f) << "it came to rest on the floor";
    ASSERT_TRUE(s.group.StepUntil([&] { return item.currentNetworkPlayer != nullptr; }, 10));
    EXPECT_EQ(item.currentNetworkPlayer, &picker);
    EXPECT_EQ(item.rb, nullptr) << "a picked item stops falling";
    EXPECT_FALSE(item.itemPickerTriggerCollider->enabled());

    const Handle<NetworkItem> alive(&item);
    ASSERT_TRUE(s.group.StepUntil([&] { return Sand(*peers[1]) > before; }, 240));
    EXPECT_FLOAT_EQ(Sand(*peers[1]), before + 2) << "2.9 arrives as 2";
    EXPECT_FALSE(alive) << "delivered items are removed";
    EXPECT_FLOAT_EQ(Sand(*peers[2]), othersBefore);
    EXPECT_EQ(peers[1]->log.Count("Got: 2x Sand"), 1);
    bool heard = false;
    for (const auto& [clip, volume] : Local(*peers[1]).GetComponent<AudioSource>()->TakeOneShots()) heard |= clip->name == "pickup";
    EXPECT_TRUE(heard) << "the item's pickup sound";
    EXPECT_EQ(peers[2]->log.Count("Got: 2x Sand"), 0) << "only the picker's own client acts";
    EXPECT_EQ(host->log.Count("Got: 2x Sand"), 0);
}

TEST_F(DroppedItems, TheFirstOfTwoTouchersWinsAndTheDeadStillReceive) {
    // Both players stand on the same spot; the host's own player can be put anywhere.
    game::NetworkPlayer& remote = s.OnServer(*peers[1]);
    Local(*host).transform().SetPosition(remote.transform().position());
    const glm::vec3 ground = Floor(remote.transform().position());
    const float hostBefore = Quantity(*host, "Bow"), remoteBefore = Quantity(*peers[1], "Bow");
    // A handle, not a reference: the item is gone once it has reached its picker.
    const Handle<NetworkItem> item(&Spawn(Drops().DropItem(Content().Item("Bow"), ground + glm::vec3(0, 0.3f, 0), {1, 0, 0, 0})));
    ASSERT_TRUE(s.group.StepUntil([&] { return item && item->currentNetworkPlayer != nullptr; }, 120));
    auto* picker = dynamic_cast<game::NetworkPlayer*>(item->currentNetworkPlayer);
    ASSERT_TRUE(picker == &remote || picker == &Local(*host));
    // The living check is made at the touch only. (Its death scatters nothing here: the count of
    // bows is what tells who got it.)
    for (TestRuntime* t : {host, peers[1]}) game::WorldState::Instance(*t->runtime)->dropInventoryOnDeath = false;
    picker->health = 0;
    s.group.Step(2);
    if (item) {
        EXPECT_EQ(item->currentNetworkPlayer, picker) << "the other toucher does not take it over";
    }
    ASSERT_TRUE(s.group.StepUntil([&] {
        return Quantity(*host, "Bow") + Quantity(*peers[1], "Bow") > hostBefore + remoteBefore;
    }, 240));
    s.group.Step(5);
    const bool hostGotIt = picker == &Local(*host);
    EXPECT_FLOAT_EQ(Quantity(*host, "Bow"), hostBefore + (hostGotIt ? 1 : 0));
    EXPECT_FLOAT_EQ(Quantity(*peers[1], "Bow"), remoteBefore + (hostGotIt ? 0 : 1));
}

TEST_F(DroppedItems, ItemsBelowTheWorldOrWithoutAnItemAreRemovedEverywhere) {
    const glm::vec3 at = s.OnServer(*peers[1]).transform().position() + glm::vec3(0, 3, 0);
    NetworkItem& fallen = Spawn(Drops().DropItem(Content().Item("Bow"), at, {1, 0, 0, 0}));
    s.group.Step(2);
    const Handle<NetworkItem> fallenCopy(CopyOn<NetworkItem>(*peers[1], fallen));
    ASSERT_TRUE(fallenCopy);
    fallen.transform().SetPosition({0, -1000.5f, 0});
    const Handle<NetworkItem> fallenOnServer(&fallen);
    s.group.Step(3);
    EXPECT_FALSE(fallenOnServer);
    EXPECT_FALSE(fallenCopy);

    // A block item template with no voxel name says what is wrong and goes.
    GameObject* empty = (*host)->templates().Instantiate(game::GameTemplates::DROPPED_VOXEL, (*host)->scenes().Active(), at);
    const Handle<NetworkItem> nameless(&Spawn(empty));
    s.group.Step(3);
    EXPECT_FALSE(nameless);
    EXPECT_EQ(host->log.Count(LogLevel::Warning, "Item not set on NetworkItem."), 1);
}

TEST_F(DroppedItems, OnlyTheServerRemovesAnItem) {
    NetworkItem& item = Spawn(Drops().DropItem(Content().Item("Bow"), {0, 80, 0}, {1, 0, 0, 0}));
    s.group.Step(2);
    NetworkItem* copy = CopyOn<NetworkItem>(*peers[1], item);
    ASSERT_NE(copy, nullptr);
    copy->DestroySelf();
    s.group.Step(2);
    EXPECT_EQ(peers[1]->log.Count(LogLevel::Warning,
                                  "[Server] function 'void qs::game::NetworkItem::DestroySelf()' called when server was not active"),
              1);
    EXPECT_NE(CopyOn<NetworkItem>(*peers[1], item), nullptr);
}

TEST_F(DroppedItems, AnItemFarFromEveryPlayerReachesNoClientUntilItIsBroughtNear) {
    const glm::vec3 players = s.OnServer(*peers[1]).transform().position();
    const float far = game::ObjectViewDistance(*host->runtime) + game::OBJECT_VIEW_HYSTERESIS + 20;
    NetworkItem& item = Spawn(Drops().DropVoxel(Content().Voxel("Sand"), players + glm::vec3(far, 5, 0)));
    item.GetComponent<Rigidbody>()->isKinematic = true;  // it stays where it is put
    s.group.Step(3);
    for (TestRuntime* t : {peers[1], peers[2]}) EXPECT_EQ(CopyOn<NetworkItem>(*t, item), nullptr) << t->runtime->name();
    item.transform().SetPosition(players + glm::vec3(3, 5, 0));
    s.group.Step(10);  // the server looks at who sees what every 0.1 s
    for (TestRuntime* t : {peers[1], peers[2]}) {
        auto* copy = CopyOn<NetworkItem>(*t, item);
        ASSERT_NE(copy, nullptr) << t->runtime->name();
        EXPECT_EQ(copy->voxelTypeName.get(), "Sand");
    }
}

}  // namespace
}  // namespace qs::test
