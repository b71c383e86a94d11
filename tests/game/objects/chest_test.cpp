// Chests on a host with one client: a living player who walks in opens one once and its loot is
// thrown out a second later, seen on every copy; and the island's chests stand in the same spots
// on every run, on dry ground with room to walk up.
#include "engine/animation/animator.h"
#include "engine/game_object.h"
#include "game/objects/chest_populator.h"
#include "game/objects/network_chest.h"
#include "game/objects/network_item.h"
#include "support/creature_session.h"
#include "voxel/voxel_world.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace qs::test {
namespace {

class Chests : public CreatureSession {
protected:
    void SetUp() override { StartSession(1); }
    game::NetworkChest& Place(glm::vec3 at) {
        Runtime& r = **host;
        GameObject* o = r.templates().Instantiate("Chest", r.scenes().Active(), centre + at);
        EXPECT_NE(o, nullptr);
        auto* chest = o->GetComponent<game::NetworkChest>();
        const voxel::ContentCatalogue& content = ServerWorld().content();
        chest->loot = {{content.Item("Potion"), 1, 1, 1}, {content.Item("Arrow"), 1, 2, 2}, {content.Item("Bomb"), 0, 1, 1}};
        EXPECT_TRUE(net::NetworkServer::For(r).Spawn(*o));
        s.group.Step(2);
        return *chest;
    }
    std::map<std::string, float> Thrown() {
        std::map<std::string, float> out;
        for (game::NetworkItem* item : ObjectsOnHost<game::NetworkItem>()) out[item->WireName()] += item->quantity.get();
        return out;
    }
    static const std::map<std::string, float>& OneDraw() {
        static const std::map<std::string, float> draw{{"Arrow", 2}, {"Potion", 1}};
        return draw;
    }
};

TEST_F(Chests, TwoPlayersWalkingInOpenItOnceAndItsLootIsThrownOnce) {
    game::NetworkChest& chest = Place({0, 0, 4});
    PlacePlayer(Host(), {0, 0, 3.4f});
    PlacePlayer(*SpineSession::LocalPlayer(*peers[0]), {0.3f, 0, 3.5f});
    s.group.Step(2);
    EXPECT_TRUE(chest.isOpen);
    EXPECT_TRUE(Thrown().empty()) << "the loot waits for the lid";
    Seconds(1.2);
    EXPECT_EQ(Thrown(), OneDraw()) << "a row at probability 1 and 1..1 gives exactly one";
    auto* copy = CopyOn<game::NetworkChest>(*peers[0], chest);
    ASSERT_NE(copy, nullptr);
    auto* animator = copy->gameObject().GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->GetCurrentStateName(0), "Opened") << "the client sees the lid open";

    // Out and in again: it stays open and throws nothing more, until something closes it.
    PlacePlayer(Host(), {0, 0, -5});
    ParkPlayer(*peers[0]);
    Seconds(0.5);
    PlacePlayer(Host(), {0, 0, 3.4f});
    Seconds(1.5);
    EXPECT_EQ(Thrown(), OneDraw());
    PlacePlayer(Host(), {0, 0, -5});
    Seconds(0.5);
    chest.CloseChest();
    PlacePlayer(Host(), {0, 0, 3.4f});
    Seconds(1.5);
    EXPECT_EQ(Thrown().at("Arrow"), 4) << "closed, it opens and draws anew";
}

TEST_F(Chests, ADeadPlayersBodyDoesNotOpenIt) {
    game::NetworkChest& chest = Place({0, 0, 4});
    Host().health = 0;
    Seconds(0.5);
    const auto scattered = Thrown(); // what the dead player's own inventory scattered
    PlacePlayer(Host(), {0, 0, 3.4f});
    Seconds(1.5);
    EXPECT_FALSE(chest.isOpen);
    EXPECT_EQ(Thrown(), scattered) << "the chest threw nothing";
}

TEST_F(Chests, TheIslandsChestsStandWhereTheSeedPutsThemOnDryGroundWithRoom) {
    voxel::VoxelWorld& world = ServerWorld();
    std::vector<voxel::Chunk*> chunks;
    world.GetChunks(voxel::ChunkFilter::All, chunks);
    auto placeAll = [&](float seed) {
        GameObject& holder = (*host)->scenes().Active().CreateObject("Chests");
        auto& populator = holder.AddComponent<game::ChestPopulator>();
        populator.chestTemplate = "Chest";
        populator.probability = 1;  // every column that has a spot gets its chest
        populator.seed = seed;
        s.group.Step();
        const auto before = ObjectsOnHost<game::NetworkChest>();
        for (voxel::Chunk* c : chunks) populator.AddDetail(*c);
        for (voxel::Chunk* c : chunks) populator.AddDetail(*c);  // grown again: nothing more
        std::set<std::tuple<float, float, float>> spots;
        for (game::NetworkChest* chest : ObjectsOnHost<game::NetworkChest>()) {
            if (std::find(before.begin(), before.end(), chest) != before.end()) continue;
            const glm::vec3 at = chest->transform().position();
            spots.insert({at.x, at.y, at.z});
        }
        EXPECT_EQ(spots.size(), populator.placedCount()) << "one chest per column at most";
        return spots;
    };
    const auto first = placeAll(3.7f);
    ASSERT_GE(first.size(), 3u) << "the columns around the player hold spots";
    EXPECT_EQ(placeAll(3.7f), first) << "the same seed, the same spots";
    for (const auto& [x, y, z] : first) {
        const glm::dvec3 at(x, y, z);
        EXPECT_GT(y, world.waterLevel()) << "dry";
        EXPECT_TRUE(world.IsSolid(static_cast<int>(std::floor(x)), static_cast<int>(y) - 1, static_cast<int>(std::floor(z))));
        for (int up = 0; up < 2; ++up) {
            const voxel::VoxelDefinition* v = world.GetVoxelDefinition(at + glm::dvec3(0, up + 0.5, 0));
            EXPECT_TRUE(!v || v->renderType == voxel::RenderType::CrossedQuad) << "room to walk up";
        }
    }
}

}  // namespace
}  // namespace qs::test
