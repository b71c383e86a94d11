// Pigs and parrots on a host: a pig runs from players, blows and gunshots and walks home when the
// danger is over; a parrot circles high above where it started.
#include "game/creatures/network_parrot.h"
#include "game/creatures/network_pig.h"
#include "game/world/network_damage_taker.h"
#include "support/creature_session.h"
#include "voxel/voxel_world.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace qs::test {
namespace {

using game::MobState;

class PassiveAnimal : public CreatureSession {
protected:
    void SetUp() override { StartSession(); }
    game::NetworkPig& ReadyPig(bool withBiome = true) {
        auto& pig = Spawn<game::NetworkPig>("Pig", {0, 0, 0});
        pig.huntBiome = withBiome ? ServerWorld().GetBiome(centre) : nullptr;
        WaitReady(pig);
        Seconds(1.1);
        return pig;
    }
    void Hit(game::NetworkMob& mob, int damage) {
        s.World().CharacterGetDamage(mob.gameObject().GetComponentInChildren<game::NetworkDamageTaker>(true), &Host(), damage);
    }
};

TEST_F(PassiveAnimal, APigRunsFromANearPlayerToAPointOfItsBiomeAndFromAGunshotAgain) {
    auto& pig = ReadyPig();
    PlacePlayer(Host(), {0, 0, 3.5f});
    ASSERT_TRUE(WaitFor([&] { return pig.mobState == MobState::Fleeing; }, 1.2));
    const glm::vec3 first = pig.destination;
    EXPECT_NE(first, glm::vec3(0));
    EXPECT_EQ(ServerWorld().GetBiome(first), pig.huntBiome);
    Seconds(1.1);
    s.World().NotifyShoot(pig.transform().position() + glm::vec3(49, 0, 0), &Host());
    EXPECT_NE(pig.destination, first) << "a shot 49 units away sends a fleeing pig to a new point";
    EXPECT_EQ(pig.mobState, MobState::Fleeing);
}

TEST_F(PassiveAnimal, AHitPigFleesAndComesHomeOnceItsAttackerIsFarOrDead) {
    struct Case {
        const char* what;
        bool withBiome;
        std::function<void(game::NetworkPlayer&)> dangerOver;
    };
    // The dead attacker last: a dead player is taken away to respawn.
    const Case cases[] = {
        {"attacker more than 50 away, no biome to flee in", false,
         [this](game::NetworkPlayer& p) { PlacePlayer(p, {0, 30, 45}); }},
        {"attacker dead", true, [](game::NetworkPlayer& p) { p.health = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host().health = Host().config().maxHealth;
        PlacePlayer(Host(), {0, 0, -FLOOR_HALF + 1.5f});
        auto& pig = ReadyPig(c.withBiome);
        Hit(pig, 5);
        EXPECT_EQ(pig.mobState, MobState::EngagingPlayerMelee);
        ASSERT_TRUE(WaitFor([&] { return pig.mobState == MobState::Fleeing; }, 2.2)) << "hurt, it runs";
        if (!c.withBiome) {
            EXPECT_EQ(pig.destination, glm::vec3(0)) << "toward its old destination";
        }
        Seconds(1.1);
        EXPECT_EQ(pig.mobState, MobState::Fleeing);
        c.dangerOver(Host());
        ASSERT_TRUE(WaitFor([&] { return pig.mobState == MobState::ReturnToStartPosition; }, 2.2));
        pig.transform().SetPosition(pig.initialPosition);
        ASSERT_TRUE(WaitFor([&] { return pig.mobState == MobState::Idle; }, 2.2)) << "home again";
        net::NetworkServer::For(**host).Destroy(pig.gameObject());
        s.group.Step(2);
    }
}

TEST_F(PassiveAnimal, AParrotClimbsAndCirclesItsStartAndOnceHitFliesStraightOn) {
    auto& parrot = Spawn<game::NetworkParrot>("Parrot", {0, 0, 0});
    const glm::vec3 start = centre;
    Seconds(20);
    EXPECT_EQ(parrot.mobState, MobState::Flying);
    const float ground = static_cast<float>(ServerWorld().GetTerrainHeight(parrot.transform().position(), true));
    EXPECT_NEAR(parrot.targetAltitude, ground + parrot.maxAltitude, 0.01f);
    EXPECT_NEAR(parrot.transform().position().y, parrot.targetAltitude, 15) << "it flies at its altitude";
    const float away = glm::distance(glm::vec2(parrot.transform().position().x, parrot.transform().position().z),
                                     glm::vec2(start.x, start.z));
    // The point it steers for lies on the circle; a bird this fast swings past it and back.
    EXPECT_LT(away, parrot.flyRadius + 2 * parrot.flySpeed / glm::radians(parrot.steerSpeed));
    Hit(parrot, 5);
    EXPECT_EQ(parrot.mobState, MobState::EngagingPlayerMelee);
    const glm::vec3 direction = parrot.flyDirection;
    const glm::vec3 before = parrot.transform().position();
    Seconds(3);
    EXPECT_EQ(parrot.flyDirection, direction) << "its state logic ignores the engagement";
    EXPECT_GT(glm::distance(parrot.transform().position(), before), 20) << "it keeps flying";
}

}  // namespace
}  // namespace qs::test
