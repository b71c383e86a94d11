// Arrows and bombs on a host with two clients: an arrow strikes only the first character in its
// way and never its shooter, and sticks where it strikes anything else; a bomb bursts on a
// character or when its fuse ends, deals its damage once, and never goes off once picked up.
#include "engine/audio/audio_source.h"
#include "engine/physics/box_collider.h"
#include "engine/render/render_effects.h"
#include "game/objects/bomb_exploder.h"
#include "game/objects/network_arrow.h"
#include "game/world/network_damage_taker.h"
#include "game/world/world_state.h"
#include "net/core_messages.h"
#include "net/network_connection.h"
#include "support/object_session.h"

#include <glm/gtc/quaternion.hpp>

namespace qs::test {
namespace {

using game::BombExploder;
using game::NetworkArrow;
using game::NetworkPlayer;

// Added to a player's position, this gives a point on the body. The shots and throws aim there and
// not at the feet.
constexpr glm::vec3 CHEST{0, 1.1f, 0};

class Projectiles : public ObjectSession {
protected:
    void SetUp() override {
        StartSession(2);
        for (TestRuntime* t : peers) {
            auto* world = voxel::VoxelWorld::Instance(*t->runtime);
            int* count = &explosionsSeen[t];
            world->particleBurstRequested.Subscribe([count](const voxel::ParticleBurst& b) {
                if (b.style == voxel::ParticleBurst::EXPLOSION) ++*count;
            });
        }
    }

    // An arrow of `shooter` made at `from`, looking at `toward`, and spawned.
    NetworkArrow& Shoot(NetworkPlayer& shooter, glm::vec3 from, glm::vec3 toward) {
        const glm::quat look = glm::quatLookAtLH(glm::normalize(toward - from), {0, 1, 0});
        GameObject* o = (*host)->templates().Instantiate(game::GameTemplates::ARROW, (*host)->scenes().Active(), from, look);
        EXPECT_NE(o, nullptr);
        auto& arrow = *o->GetComponent<NetworkArrow>();
        arrow.SetOwner(shooter, shooter);
        EXPECT_TRUE(Server().Spawn(*o));
        return arrow;
    }
    // A lit bomb thrown by `thrower` from `at` with `velocity`, as the player's throw makes it.
    BombExploder& Throw(NetworkPlayer& thrower, glm::vec3 at, glm::vec3 velocity, float countdown) {
        GameObject* o = Drops().DropItem(Content().Item("Bomb"), at, {1, 0, 0, 0});
        EXPECT_NE(o, nullptr);
        o->GetComponent<game::NetworkItem>()->initialVelocity = velocity;
        auto& bomb = *o->GetComponent<BombExploder>();
        bomb.SetOwner(thrower, thrower);
        bomb.isArmed = true;
        bomb.countdown = countdown;
        EXPECT_TRUE(Server().Spawn(*o));
        return bomb;
    }
    NetworkPlayer& P(int i) { return s.OnServer(*peers[i]); }

    std::map<TestRuntime*, int> explosionsSeen;
};

TEST_F(Projectiles, AnArrowStrikesOnlyTheFirstCharacterAndNeverItsShooter) {
    // c2 shoots from inside its own body at c1, with the host's player right behind c1.
    NetworkPlayer &shooter = P(2), &first = P(1), &behind = Local(*host);
    const glm::vec3 from = shooter.transform().position() + CHEST;
    const glm::vec3 aim = first.transform().position() + CHEST;
    // The host's player stands 0.8 beyond the target on the same line of flight, so an arrow that
    // went on after its first hit would strike it.
    behind.transform().SetPosition(first.transform().position() + glm::normalize(aim - from) * 0.8f);
    const int scoreBefore = shooter.score.get();
    const std::uint64_t burstsBefore = RenderEffects::Of(*peers[1]->runtime).burstsRequested();
    // The arrow is destroyed when it strikes, so a handle is kept in place of the reference, and
    // the wait ends when it turns false.
    const Handle<NetworkArrow> arrow(&Shoot(shooter, from, aim));
    ASSERT_TRUE(s.group.StepUntil([&] { return !arrow; }, 120)) << "the arrow struck nothing";
    s.group.Step(5);
    EXPECT_EQ(shooter.health.get(), 200);
    // One hit takes 20 of the 200 health points. A second hit by the same arrow would leave 160,
    // so the exact value also shows that it struck once.
    EXPECT_EQ(first.health.get(), 180);
    EXPECT_EQ(behind.health.get(), 200) << "one arrow, one victim";
    EXPECT_EQ(shooter.score.get(), scoreBefore + shooter.GetScoreByHit()) << "scored once";
    EXPECT_EQ(SpineSession::CopyOn(*peers[1], first)->health.get(), 180);
    EXPECT_EQ(RenderEffects::Of(*peers[1]->runtime).burstsRequested(), burstsBefore + 1) << "blood where it struck";
}

TEST_F(Projectiles, AnArrowThatStrikesTheGroundLiesThereAsAnItemThatSounds) {
    NetworkPlayer& shooter = P(1);
    const glm::vec3 ground = Floor(shooter.transform().position() + glm::vec3(0, -6, 0));
    const glm::vec3 target = ground + glm::vec3(1.5f, 0, 0);
    Shoot(shooter, shooter.transform().position() + CHEST, target);
    game::NetworkItem* lying = nullptr;
    ASSERT_TRUE(s.group.StepUntil([&] {
        // The arrow does not remain as such: a separate item takes its place, so it has to be
        // searched for by its name. The loop runs once per step until such an item turns up.
        for (auto* item : (*host)->scenes().FindObjectsOfType<game::NetworkItem>())
            if (item->gameObject().name() == game::NetworkItem::IMPACT_ARROW) lying = item;
        return lying != nullptr;
    }, 240));
    EXPECT_EQ(lying->itemDefinition, Content().Item("Arrow"));
    EXPECT_NEAR(lying->transform().position().y, ground.y, 0.6f) << "it stays where it struck";
    s.group.Step(3);
    // Name and sound are checked on a client other than the shooter's, which shows that they
    // arrive with the item and do not depend on who shot.
    auto* copy = CopyOn<game::NetworkItem>(*peers[2], *lying);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->gameObject().name(), game::NetworkItem::IMPACT_ARROW);
    EXPECT_TRUE(copy->GetComponent<AudioSource>()->isPlaying());
    EXPECT_EQ(shooter.health.get(), 200);
}

TEST_F(Projectiles, ABombBurstsOnACharacterBeforeItsFuseAndDamagesOnce) {
    NetworkPlayer &thrower = P(2), &target = P(1);
    const glm::vec3 from = thrower.transform().position() + CHEST;
    const glm::vec3 to = target.transform().position() + CHEST;
    // At 15 units per second the bomb reaches its target quickly. The limit of 60 frames is one
    // second, well before the fuse of 4 s, so the contact must have set it off.
    const Handle<BombExploder> thrown(&Throw(thrower, from, glm::normalize(to - from) * 15.0f, 4));
    ASSERT_TRUE(s.group.StepUntil([&] { return !thrown; }, 60)) << "long before the 4 s fuse";
    s.group.Step(3);
    EXPECT_LT(target.health.get(), thrower.health.get()) << "it went off at the target, not in the thrower's hands";
    for (TestRuntime* t : peers) EXPECT_EQ(explosionsSeen[t], 1) << t->runtime->name();

    // The fuse and a contact in the same step: the second call finds it gone off already.
    BombExploder& lying = Throw(thrower, target.transform().position() + glm::vec3(0, 3, 0), {0, 0, 0}, 4);
    const int before = target.health.get();
    // Explode is called twice without a step in between, so the object is still there for the
    // second call. Health is compared around that call because repeated damage would show there.
    lying.Explode();
    const int after = target.health.get();
    EXPECT_LT(after, before);
    lying.Explode();
    EXPECT_EQ(target.health.get(), after);
    s.group.Step(3);
    // Two in total: one from the thrown bomb and one from this one. A burst on the second call
    // would make it three.
    for (TestRuntime* t : peers) EXPECT_EQ(explosionsSeen[t], 2) << t->runtime->name();
}

TEST_F(Projectiles, ABombThatStrikesNoCharacterBurstsWhenTheFuseEnds) {
    const glm::vec3 ground = Floor(P(1).transform().position() + glm::vec3(8, -4, 0));
    const Handle<BombExploder> bomb(&Throw(P(1), ground + glm::vec3(0, 0.5f, 0), {0, 0, 0}, 1));
    // 55 frames are 0.917 s of the fuse of 1 s, so the bomb must still be whole. The ten frames
    // allowed next reach 65/60 = 1.083 s and enclose the end of the fuse.
    s.group.Step(55);
    ASSERT_TRUE(bomb) << "the fuse still burns";
    EXPECT_FALSE(bomb->hasExploded);
    ASSERT_TRUE(s.group.StepUntil([&] { return !bomb; }, 10));
    s.group.Step(3);
    for (TestRuntime* t : peers) EXPECT_EQ(explosionsSeen[t], 1) << t->runtime->name();
    // Half a unit below the surface lies inside the voxel the bomb rested on. Looking up the
    // surface height itself would fall on the border between two voxels.
    EXPECT_EQ(ServerWorld().GetVoxelDefinition({ground.x, ground.y - 0.5, ground.z}), nullptr) << "the floor under it broke";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(P(i).health.get(), 200) << "everyone stood out of range";
}

TEST_F(Projectiles, ALitBombGoesOffWhenItTouchesAHitBoxNotWhenItsPickupZoneDoes) {
    const glm::vec3 ground = Floor(P(1).transform().position() + glm::vec3(8, -4, 0));
    // A hit box half a metre beside the bomb: inside the pickup zone's reach, clear of the bomb.
    GameObject& box = (*host)->scenes().Active().CreateObject("Target");
    box.SetLayer(game::GameTemplates::HIT_BOX_LAYER);
    box.transform().SetPosition(ground + glm::vec3(0.8f, 0.5f, 0));
    auto& zone = box.AddComponent<BoxCollider>();
    zone.size = glm::vec3(0.6f);
    zone.isTrigger = true;
    box.AddComponent<game::NetworkDamageTaker>();
    const Handle<BombExploder> bomb(&Throw(P(1), ground + glm::vec3(0, 0.2f, 0), {0, 0, 0}, 3));
    s.group.Step(90);  // the pickup zone has been open for three quarters of a second
    ASSERT_TRUE(bomb) << "the zone reaching the hit box sets nothing off";
    box.transform().SetPosition(bomb->transform().position() + glm::vec3(0.3f, 0, 0));
    EXPECT_TRUE(s.group.StepUntil([&] { return !bomb; }, 5)) << "the bomb itself touching it does";
}

TEST_F(Projectiles, ABombPickedUpByItsThrowerNeverGoesOff) {
    NetworkPlayer& thrower = P(1);
    const glm::vec3 ground = Floor(thrower.transform().position());
    const float before = Quantity(*peers[1], "Bomb", voxel::ItemCategory::General);
    // The zone opens at 0.75 s; the fuse would end while the bomb flies to the thrower.
    Throw(thrower, ground + glm::vec3(0, 0.3f, 0), {0, 0, 0}, 0.8f);
    ASSERT_TRUE(s.group.StepUntil([&] { return Quantity(*peers[1], "Bomb", voxel::ItemCategory::General) > before; }, 240));
    // Half a second more gives a fuse that was still running after delivery time to show itself.
    s.group.Step(30);
    for (TestRuntime* t : peers) EXPECT_EQ(explosionsSeen[t], 0) << t->runtime->name();
    EXPECT_EQ(thrower.health.get(), 200);
}

TEST_F(Projectiles, TheExplosionCallAndTheExplosionKeepToTheirSides) {
    // High above its thrower: in the air for the whole test, and in that client's view.
    BombExploder& bomb = Throw(P(1), P(1).transform().position() + glm::vec3(0, 60, 0), {0, 0, 0}, 30);
    s.group.Step(2);
    auto* copy = CopyOn<BombExploder>(*peers[1], bomb);
    ASSERT_NE(copy, nullptr);
    net::RemoteCallMessage call;
    call.netId = bomb.netId();
    call.componentIndex = bomb.componentIndex();
    call.callIndex = static_cast<std::uint16_t>(bomb.RemoteCalls()->IndexOf(&BombExploder::RpcExplode));
    call.arguments.assign(12, 0);
    net::NetworkClient::For(*peers[1]->runtime).connection()->Send(call);
    copy->Explode();
    s.group.Step(3);
    EXPECT_EQ(host->log.Count("RPC RpcExplode called on server."), 1);
    EXPECT_EQ(peers[1]->log.Count(LogLevel::Warning,
                                  "[Server] function 'void qs::game::BombExploder::Explode()' called when server was not active"),
              1);
    EXPECT_FALSE(bomb.hasExploded);
    for (TestRuntime* t : peers) EXPECT_EQ(explosionsSeen[t], 0) << t->runtime->name();
}

}  // namespace
}  // namespace qs::test
