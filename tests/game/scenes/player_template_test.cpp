// The player template and the Game scene as the game's code looks them up: bone names, the bow,
// hit zones with their factors, the synchronisers, the world object; and the rig's bones when a
// template lacks the names.
#include "engine/game_object.h"
#include "engine/render/renderer.h"
#include "engine/runtime.h"
#include "game/player/humanoid_rig.h"
#include "game/player/network_player.h"
#include "game/scenes/game_content.h"
#include "game/startup/scene_keyword.h"
#include "game/world/network_damage_taker.h"
#include "game/world/random_world.h"
#include "game/world/world_state.h"
#include "net/network_transform.h"
#include "net/replicated_object.h"
#include "support/runtime_fixture.h"
#include "voxel/voxel_world.h"

#include <gtest/gtest.h>

namespace qs::test {
namespace {

using game::NetworkPlayer;

// Loads the real Game scene and player template and checks the objects that game code later finds
// by name or component. GameRig registers the content first, because the scene and templates come
// from it, then loads the scene and steps once. The player resolves its bones, bow and
// HUD-independent references during its first frame, so a test must step after instantiating and
// before reading those fields. Spawn does both; the last test does them by hand because it has to
// change names in between.
struct GameRig {
    GameRig() {
        game::GameContentSettings settings;
        settings.workerThreads = 1;
        settings.visibleChunkDistance = 0;
        game::RegisterGameContent(*t.runtime, settings);
        t->scenes().LoadScene(game::SceneKeyword::GAME);
        t.Step();
    }
    // The returned player has had its first frame, so its looked-up fields can be read at once. A
    // template without a NetworkPlayer would be dereferenced as null here.
    NetworkPlayer& Spawn(const std::string& templ) {
        GameObject* o = t->templates().Instantiate(templ, t->scenes().Active());
        t.Step();  // first frame
        return *o->GetComponent<NetworkPlayer>();
    }
    TestRuntime t;
};

TEST(GameScene, TheWorldObjectCarriesTheWorldItsChoiceAndItsState) {
    GameRig g;
    GameObject* world = g.t->scenes().Find("World");
    ASSERT_NE(world, nullptr);
    EXPECT_NE(world->GetComponent<voxel::VoxelWorld>(), nullptr);
    EXPECT_NE(world->GetComponent<game::RandomWorld>(), nullptr);
    // The lookup by runtime must give the very component on the World object, not a second state.
    EXPECT_EQ(game::WorldState::Instance(*g.t.runtime), world->GetComponent<game::WorldState>());
    EXPECT_NE(world->GetComponent<net::ReplicatedObject>()->sceneId, 0u);
    EXPECT_TRUE(world->GetComponent<game::WorldState>()->DropInventoryOnDeath());
    EXPECT_NE(g.t->scenes().Find("AmbientSoundMixer"), nullptr);
}

TEST(GameScene, ThePlayerFindsItsBonesBowAndHitZones) {
    GameRig g;
    NetworkPlayer& p = g.Spawn(game::GameTemplates::PLAYER);
    ASSERT_NE(p.body().rightHand(), nullptr);
    EXPECT_EQ(p.body().rightHand()->gameObject().name(), "Biped R Hand");
    ASSERT_NE(p.GetComponent<Renderer>(), nullptr);
    EXPECT_NE(p.GetComponent<Renderer>()->model, nullptr) << "the character's model";
    EXPECT_EQ(p.body().rightHand()->parent()->gameObject().name(), "Biped R UpperArm") << "its bones are the model's";
    ASSERT_NE(p.body().spine(), nullptr);
    EXPECT_EQ(p.body().spine()->gameObject().name(), "Biped Spine1");
    ASSERT_NE(p.body().bow(), nullptr);
    EXPECT_EQ(p.body().bow()->name(), "Bow");
    EXPECT_FALSE(p.body().bow()->activeSelf());
    ASSERT_NE(p.body().arrowDirTransform(), nullptr);
    EXPECT_EQ(p.body().arrowDirTransform()->gameObject().name(), "ArrowPointer");
    EXPECT_EQ(p.body().arrowDirTransform()->parent(), p.body().arrowDirection());
    EXPECT_NE(p.body().spineRotationSync(), p.body().spine()) << "the spine synchroniser's own target";
    std::vector<float> factors;
    for (auto* zone : p.gameObject().GetComponentsInChildren<game::NetworkDamageTaker>(true)) {
        factors.push_back(zone->damageMultiplier);
        EXPECT_EQ(zone->entity(), &p);
    }
    EXPECT_EQ(factors, (std::vector<float>{1, 2})) << "body first, then the head";
    EXPECT_EQ(p.gameObject().GetComponents<net::NetworkTransform>().size(), 2u);
    EXPECT_EQ(p.config().maxHealth, 200);
    EXPECT_FALSE(p.config().initialItems.empty());
}

TEST(GameScene, WithoutTheBoneNamesTheRigsHandAndChestAreUsed) {
    GameRig g;
    // Build a player and rename its bones before its first frame.
    GameObject* o = g.t->templates().Instantiate(game::GameTemplates::PLAYER, g.t->scenes().Active());
    o->transform().FindDeep("Biped R Hand")->gameObject().SetName("Hand_R");
    o->transform().FindDeep("Biped Spine1")->gameObject().SetName("Chest");
    g.t.Step();
    auto& p = *o->GetComponent<NetworkPlayer>();
    auto& rig = *o->GetComponent<game::HumanoidRig>();
    EXPECT_EQ(p.body().rightHand(), rig.rightHand);
    EXPECT_EQ(p.body().rightHand()->gameObject().name(), "Hand_R");
    EXPECT_EQ(p.body().spine(), rig.chest);
}

}  // namespace
}  // namespace qs::test
