// What lies in the world stays bounded on a host with a client: items and arrows go after the
// lying time, on every peer, and resting items of one kind that lie close together become one
// whose quantity is the sum, while other kinds, far ones and lit bombs are left alone. Time is the
// test's own: frames of a tenth of a second.
#include "game/objects/bomb_exploder.h"
#include "game/objects/item_sweeper.h"
#include "game/objects/network_arrow.h"
#include "game/world/world_state.h"
#include "support/object_session.h"

namespace qs::test {
namespace {

using game::NetworkItem;

constexpr double TENTH = 0.1;  // seconds of game time per frame
constexpr float LYING_TIME = 3;

class LyingObjects : public ObjectSession {
protected:
    void SetUp() override {
        StartSession(1);
        auto sweepers = (*host)->scenes().FindObjectsOfType<game::ItemSweeper>();
        ASSERT_EQ(sweepers.size(), 1u);
        sweepers[0]->settings.lyingTime = LYING_TIME;
        // A floor high above the players, out of their reach.
        ground = Floor(s.OnServer(*peers[1]).transform().position() + glm::vec3(0, 8, 0));
    }
    void Seconds(double seconds) { s.group.Step(static_cast<int>(std::lround(seconds / TENTH)), TENTH); }
    NetworkItem& Drop(const char* voxel, glm::vec3 offset, float quantity = 1) {
        return Spawn(Drops().DropVoxel(Content().Voxel(voxel), ground + glm::vec3(0, 0.3f, 0) + offset), quantity);
    }
    glm::vec3 ground{0};
};

TEST_F(LyingObjects, ItemsAndArrowsGoAfterTheLyingTimeOnEveryPeer) {
    NetworkItem& bow = Spawn(Drops().DropItem(Content().Item("Bow"), ground + glm::vec3(0, 0.3f, 0), {1, 0, 0, 0}));
    GameObject* stuck = (*host)->templates().Instantiate(game::GameTemplates::ARROW_PICKUP, (*host)->scenes().Active(),
                                                         ground + glm::vec3(1.5f, 0.2f, 0));
    ASSERT_NE(stuck, nullptr);
    stuck->SetName(NetworkItem::IMPACT_ARROW);
    NetworkItem& lying = Spawn(stuck);
    // An arrow held in the air by something that never reported a contact.
    GameObject* flying = (*host)->templates().Instantiate(game::GameTemplates::ARROW, (*host)->scenes().Active(),
                                                          ground + glm::vec3(-1.5f, 2, 0));
    ASSERT_NE(flying, nullptr);
    auto& arrow = *flying->GetComponent<game::NetworkArrow>();
    ASSERT_TRUE(Server().Spawn(*flying));
    s.group.Step(1);
    ASSERT_NE(arrow.thisRigidbody, nullptr);
    arrow.thisRigidbody->isKinematic = true;

    const Handle<Component> alive[] = {&bow, &lying, &arrow};
    const net::NetId ids[] = {bow.netId(), lying.netId(), arrow.netId()};
    auto onClient = [&](net::NetId id) { return net::NetworkClient::For(*peers[1]->runtime).FindObject(id) != nullptr; };
    // Seen at the first sweep after it was spawned, gone at the first sweep a lying time later.
    Seconds(LYING_TIME - 0.2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(alive[i]) << "object " << i << " went early";
        EXPECT_TRUE(onClient(ids[i])) << "object " << i;
    }
    Seconds(2 * game::ItemSweeperSettings{}.sweepInterval + 0.5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(alive[i]) << "object " << i << " still on the server";
        EXPECT_FALSE(onClient(ids[i])) << "object " << i << " still on the client";
    }
}

TEST_F(LyingObjects, RestingItemsOfOneKindLyingCloseTogetherBecomeOne) {
    NetworkItem& oldest = Drop("Sand", {0, 0, 0}, 1);
    const Handle<NetworkItem> second(&Drop("Sand", {0.4f, 0, 0}, 2));
    const Handle<NetworkItem> third(&Drop("Sand", {0, 0, 0.4f}, 1.5f));
    NetworkItem& otherKind = Drop("Stone", {0.2f, 0, 0.2f}, 1);
    NetworkItem& far = Drop("Sand", {1.8f, 0, 1.8f}, 1);
    // Two lit bombs side by side, with fuses longer than the test: each keeps its own.
    std::vector<Handle<game::BombExploder>> bombs;
    for (float z : {-1.6f, -1.3f}) {
        GameObject* o = Drops().DropItem(Content().Item("Bomb"), ground + glm::vec3(-1.6f, 0.3f, z), {1, 0, 0, 0});
        ASSERT_NE(o, nullptr);
        auto& bomb = *o->GetComponent<game::BombExploder>();
        bomb.isArmed = true;
        bomb.countdown = 60;
        ASSERT_TRUE(Server().Spawn(*o));
        bombs.emplace_back(&bomb);
    }
    const Handle<NetworkItem> keep(&oldest), stone(&otherKind), apart(&far);
    Seconds(2);  // they fall, come to rest, their zones open, and a sweep finds them

    EXPECT_TRUE(keep) << "the oldest stays";
    EXPECT_FALSE(second);
    EXPECT_FALSE(third);
    ASSERT_TRUE(keep);
    EXPECT_FLOAT_EQ(oldest.quantity.get(), 4.5f);
    auto* copy = CopyOn<NetworkItem>(*peers[1], oldest);
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->quantity.get(), 4.5f) << "the client sees the pile";
    EXPECT_TRUE(stone) << "another kind";
    EXPECT_TRUE(apart) << "too far";
    EXPECT_FLOAT_EQ(far.quantity.get(), 1);
    for (const auto& bomb : bombs) EXPECT_TRUE(bomb) << "a lit bomb is no pile";
    int sandOnClient = 0;
    for (auto* item : (*peers[1])->scenes().FindObjectsOfType<NetworkItem>()) sandOnClient += item->voxelTypeName.get() == "Sand";
    EXPECT_EQ(sandOnClient, 2);

    // The pile goes after the lying time like any item.
    Seconds(LYING_TIME);
    EXPECT_FALSE(keep);
}

}  // namespace
}  // namespace qs::test
