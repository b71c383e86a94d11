// A headless bot hunts over the in-memory network: it aims at the nearest pig, shoots it with the
// musket, reports the kill by kind and net id, aims at the loot and walks over it, picking it up;
// its creature watch reported the pig coming into view.
#include "game/creatures/network_mob.h"
#include "game/hosting/creature_watch.h"
#include "game/hosting/headless_bot.h"
#include "support/creature_session.h"
#include "voxel/content_catalogue.h"
#include "voxel/player/first_person_controller.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

class CreatureHunt : public CreatureSession {
protected:
    void SetUp() override { StartSession(1); }
};

TEST_F(CreatureHunt, ABotKillsTheNearestPigAndPicksUpWhatItDropped) {
    TestRuntime& bot = *peers[0];
    game::NetworkPlayer& me = *SpineSession::LocalPlayer(bot);
    SpineSession::Manager(bot).gameObject().AddComponent<game::CreatureWatch>();
    // The body's box is centred on the player's position, so it stands 0.9 above the floor.
    PlacePlayer(me, {0, 0.95f, -10});
    voxel::VoxelWorld& own = *voxel::VoxelWorld::Instance(*bot);
    ASSERT_TRUE(WaitFor([&] {
        const glm::dvec3 under = glm::dvec3(centre) + glm::dvec3(0.5, -0.5, -9.5);
        const voxel::Chunk* chunk = own.GetChunkAt(under);
        const voxel::VoxelDefinition* floor = own.GetVoxelDefinition(under);
        return chunk && chunk->generated && floor && floor->name == "Stone";
    }, 20)) << "the bot's world has the floor";
    me.body().firstPerson()->SetEnabled(true);
    game::NetworkMob& pig = Spawn("Pig", {0, 0, 2});
    pig.loot = {{ServerWorld().content().Item("Potion"), 1, 1, 1}};
    WaitReady(pig);
    Seconds(1);
    ASSERT_TRUE(bot.log.Contains("Creature Pig came into view (net id " + std::to_string(pig.netId()) + ")"));

    std::string error;
    auto script = game::BotScript::Parse(
        "select Musket\nwait 1.6\naim nearest Pig\nattack\nwait 1.5\naim nearest item\nwalk forward 4\nwait 1\n", "hunt.bot", error);
    ASSERT_TRUE(script) << error;
    auto& driver = SpineSession::Manager(bot).gameObject().AddComponent<game::HeadlessBot>();
    driver.SetScript(*script);
    ASSERT_TRUE(WaitFor([&] { return driver.finished(); }, 20));
    EXPECT_TRUE(bot.log.Contains("Bot aims at Pig (net id " + std::to_string(pig.netId()) + ")"));
    EXPECT_FALSE(pig.isAlive());
    EXPECT_EQ(bot.log.Count("Bot killed Pig (net id " + std::to_string(pig.netId()) + ")"), 1);
    EXPECT_TRUE(bot.log.Contains("Bot picked up 1 Potion")) << "the loot it walked over";
}

}  // namespace
}  // namespace qs::test
