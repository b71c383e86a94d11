// Creatures and chests reach only the clients whose players are near: a client far away holds no
// copy, one that comes within the view radius gets it, keeps it a little beyond (no flicker at the
// edge) and loses it further out; and what happened while it was away shows when it comes back.
#include "engine/animation/animator.h"
#include "engine/game_object.h"
#include "game/creatures/network_mob.h"
#include "game/objects/network_chest.h"
#include "game/world/network_damage_taker.h"
#include "net/replicated_object.h"
#include "support/creature_session.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

class CreatureView : public CreatureSession {
protected:
    void SetUp() override { StartSession(1); }
    game::NetworkPlayer& Watcher() { return *SpineSession::LocalPlayer(*peers[0]); }
    bool OnClient(const net::NetworkedComponent& c) { return net::NetworkClient::For(**peers[0]).FindObject(c.netId()) != nullptr; }
};

TEST_F(CreatureView, ACreatureAndAChestComeAndGoWithTheClientsDistanceAndShowWhatHappenedMeanwhile) {
    game::NetworkMob& pig = Spawn("Pig", {14, 0, -4});
    Runtime& r = **host;
    GameObject* chestObject = r.templates().Instantiate("Chest", r.scenes().Active(), centre + glm::vec3(6, 0, -4));
    ASSERT_NE(chestObject, nullptr);
    ASSERT_TRUE(net::NetworkServer::For(r).Spawn(*chestObject));
    auto& chest = *chestObject->GetComponent<game::NetworkChest>();
    const net::ObserverSettings view = chestObject->GetComponent<net::ReplicatedObject>()->observers;
    ASSERT_EQ(view.rule, net::ObserverRule::Distance);
    EXPECT_EQ(pig.GetComponent<net::ReplicatedObject>()->observers.distance, view.distance) << "one radius for both";
    Seconds(1);
    EXPECT_FALSE(OnClient(pig) || OnClient(chest)) << "the parked client is far from both";

    // The client walks out along +x from the chest, the pig 8 m nearer on the same line.
    struct Step {
        float fromChest;  // metres between the watcher and the chest
        bool chestSeen, pigSeen;
    };
    const float edge = view.distance, beyond = view.hysteresis;
    for (Step st : {Step{edge - 4, true, true}, Step{edge + beyond / 2, true, true}, Step{edge + beyond + 4, false, true},
                    Step{edge + beyond / 2, false, true}, Step{edge + beyond + 12, false, false}}) {
        PlacePlayer(Watcher(), glm::vec3(6 + st.fromChest, 0, -4));
        Seconds(0.5);
        EXPECT_EQ(OnClient(chest), st.chestSeen) << st.fromChest << " m from the chest";
        EXPECT_EQ(OnClient(pig), st.pigSeen) << st.fromChest << " m from the chest";
    }

    // Out of the client's view the pig dies and the host opens the chest.
    auto* zone = pig.gameObject().GetComponentInChildren<game::NetworkDamageTaker>(true);
    s.World().CharacterGetDamage(zone, &Host(), 10000);
    PlacePlayer(Host(), {6, 0, -4.6f});
    Seconds(1.5);
    ASSERT_TRUE(chest.isOpen);
    ASSERT_FALSE(pig.isAlive());
    PlacePlayer(Watcher(), {-6, 0, 0});
    ASSERT_TRUE(WaitFor([&] { return OnClient(pig) && OnClient(chest); }, 1));
    auto* pigCopy = CopyOn<game::NetworkMob>(*peers[0], pig);
    EXPECT_FALSE(pigCopy->isAlive());
    Seconds(0.2);
    EXPECT_EQ(pigCopy->gameObject().GetComponent<Animator>()->GetCurrentStateName(0), game::NetworkMob::DEAD_STATE)
        << "it lies dead, not standing";
    EXPECT_EQ(CopyOn<game::NetworkChest>(*peers[0], chest)->gameObject().GetComponent<Animator>()->GetCurrentStateName(0),
              game::NetworkChest::OPENED_STATE)
        << "its lid is open";
}

}  // namespace
}  // namespace qs::test
