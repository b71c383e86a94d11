// The player's attacks on the host and its clients: cooldowns and the potion, the last unit of an
// item leaving the hand, firearms against blades through leaves, the destroy button, voxel damage
// on every copy (and on a dedicated server), the attacker's life bar of its target, and the
// server refusing what a client may not ask for.
#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "game/objects/bomb_exploder.h"
#include "game/objects/item_drops.h"
#include "game/objects/network_arrow.h"
#include "game/objects/network_effect.h"
#include "game/objects/network_item.h"
#include "support/attack_session.h"
#include "support/jitter_relay.h"
#include "support/loopback_enet.h"
#include "voxel/world_hash.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace qs::test {
namespace {

using game::NetworkPlayer;

// Counts the T components found in one peer's scenes. With a name, only components on an object of
// exactly that name are counted; the default null counts them all. Tests run it on the host and on
// a client separately, because each peer holds its own copies of networked objects.
template <class T>
int CountOn(TestRuntime& t, const char* name = nullptr) {
    int n = 0;
    for (T* c : t->scenes().FindObjectsOfType<T>())
        if (!name || c->gameObject().name() == name) ++n;
    return n;
}

// The fixture gives each test one host and two joined clients. Tests act through a.Host() on the
// host, or through a client's own player, and then step the whole group so that commands and state
// can travel before anything is checked.
class Attacks : public ::testing::Test {
protected:
    AttackSession a;
    TestRuntime& host() { return *a.host; }
    TestRuntime& c1() { return *a.peers[0]; }
    TestRuntime& c2() { return *a.peers[1]; }
};

TEST_F(Attacks, APressWithinTheCooldownIsIgnoredAndAPotionAddsTwoSeconds) {
    a.PlaceHostInTheSky();
    CountingCreature& ear = a.AddCreature(a.Eye() + glm::vec3(30, 0, 0));  // out of the line of fire
    NetworkPlayer& p = a.Host();
    a.HostHolds("Pistol");
    p.ExecutePrimaryAttack();
    const float first = p.combat().lastAttackTime();
    a.s.group.Step(18);  // 0.3 s
    p.ExecutePrimaryAttack();
    EXPECT_FLOAT_EQ(p.combat().lastAttackTime(), first) << "an ignored press does not move the cooldown";
    a.s.group.Step(2);
    EXPECT_EQ(ear.loudSounds, 1) << "one shot heard";
    a.s.group.Step(14);  // 0.57 s after the first
    p.ExecutePrimaryAttack();
    a.s.group.Step(2);
    EXPECT_EQ(ear.loudSounds, 2);

    a.s.group.Step(60);
    p.health = 180;
    a.HostHolds("Potion");
    p.ExecutePrimaryAttack();
    a.s.group.Step(2);
    EXPECT_EQ(p.health.get(), 200) << "50 points, capped at full health";
    a.HostHolds("Pistol");
    a.s.group.Step(138);  // 2.33 s: the pistol's 0.5 s would be over, the drink's 2.5 s are not
    p.ExecutePrimaryAttack();
    a.s.group.Step(2);
    EXPECT_EQ(ear.loudSounds, 2);
    a.s.group.Step(12);  // 2.57 s
    p.ExecutePrimaryAttack();
    a.s.group.Step(2);
    EXPECT_EQ(ear.loudSounds, 3);
    EXPECT_FALSE(host().log.Contains("faster than the item's cooldown")) << "the server agrees with every accepted press";
}

TEST_F(Attacks, TheLastPotionOrArrowLeavesTheHandAndBareHandsHitAgain) {
    a.PlaceHostInTheSky();
    NetworkPlayer& p = a.Host();
    voxel::PlayerInventory& inventory = *p.inventory();
    for (const char* name : {"Potion", "Arrow"}) {
        const voxel::ItemDefinition* item = a.Item(name);
        inventory.ConsumeItem(item, inventory.GetItemQuantity(item) - 1);
        ASSERT_FLOAT_EQ(inventory.GetItemQuantity(item), 1) << name;
        a.s.group.Step(200);
        a.HostHolds(name);
        p.ExecutePrimaryAttack();
        EXPECT_FLOAT_EQ(inventory.GetItemQuantity(item), 0) << name;
        EXPECT_EQ(p.currentItem(), nullptr) << name;
        EXPECT_FLOAT_EQ(inventory.hitRange, p.config().melee.meleeRange) << name;
        EXPECT_FLOAT_EQ(inventory.hitDamage, static_cast<float>(p.config().melee.meleeBluntDamage)) << name;
        EXPECT_FLOAT_EQ(inventory.hitDelay, p.config().melee.meleeHitDelay) << name;
        a.s.group.Step(3);
        EXPECT_TRUE(a.s.OnServer(host()).currentItemName.get().empty()) << name;
    }
    // The bow itself shoots the arrows carried and is never spent as one.
    inventory.AddInventoryItem(a.Item("Arrow"), 2);
    a.s.group.Step(200);
    a.HostHolds("Bow");
    p.ExecutePrimaryAttack();
    EXPECT_FLOAT_EQ(inventory.GetItemQuantity(a.Item("Arrow")), 1);
    EXPECT_FLOAT_EQ(inventory.GetItemQuantity(a.Item("Bow")), 1);
    EXPECT_EQ(p.currentItem(), a.Item("Bow"));
}

// The leaves stand 2 units ahead and the creature 3 units ahead on the same line, so one blow
// shows which of them it reached. A second creature off to the side tells whether the blow made a
// sound.
TEST_F(Attacks, ShotsPassLeavesWhereBladesStrikeThemAndTheDestroyButtonIsABlow) {
    a.PlaceHostInTheSky();
    NetworkPlayer& p = a.Host();
    const glm::vec3 eye = a.Eye();
    const glm::dvec3 leaves = glm::dvec3(eye) + glm::dvec3(0, 0, 2);
    CountingCreature& crab = a.AddCreature(eye + glm::vec3(0, 0, 3));
    CountingCreature& ear = a.AddCreature(eye + glm::vec3(30, 0, 0));
    struct Case {
        const char* item;
        bool destroyButton;
        int creatureLoses;  // 0: the leaves took the blow
        int heard;
    };
    // Only the combination of item and button decides the outcome. The pistol deals its own 45 and
    // is heard; the musket used through the destroy button deals 20 in silence, yet still passes
    // the leaves because a firearm is in hand. The sword and the bare fists are stopped.
    const Case cases[] = {
        {"Pistol", false, 45, 1},
        {"SwordCurved", false, 0, 0},
        {"Musket", true, 20, 0},  // a blow of the fists' strength, silent, still past the leaves
        {nullptr, true, 0, 0},    // bare fists stop at the leaves
    };
    for (const Case& c : cases) {
        const std::string label = c.item ? c.item : "nothing";
        // The leaves are put back for each case, since a blade or fist in an earlier case breaks
        // them, and the creature's health and the sound count are reset for the same reason.
        AttackSession::SetCell(host(), leaves, a.Voxel("Leaves"));
        crab.health = 100;
        ear.loudSounds = 0;
        if (c.item)
            a.HostHolds(c.item, 1);
        else
            p.UnSelectItem();
        // Two seconds cover the cooldown of the case before, so a creature that loses nothing was
        // shielded by the leaves and not spared by an ignored press.
        a.s.group.Step(120);
        if (c.destroyButton)
            p.ExecuteEntityRaycast(true);
        else
            p.ExecutePrimaryAttack();
        a.s.group.Step(3);
        EXPECT_EQ(100 - crab.health, c.creatureLoses) << label;
        EXPECT_EQ(ear.loudSounds, c.heard) << label;
        // Compares two truths: the cell is empty exactly when the creature lost nothing. For the
        // pistol the creature loses 45, so the leaves must still be there; for the sword it loses
        // 0, so they must be gone.
        EXPECT_EQ(AttackSession::CellType(host(), leaves) == nullptr, c.creatureLoses == 0) << label << ": leaves broken";
    }
}

TEST_F(Attacks, AShotsFlashLivesFourSecondsOnEveryCopyAndTheDestroyButtonShowsNone) {
    a.PlaceHostInTheSky();
    a.HostHolds("Pistol");
    const char* flash = game::GameTemplates::MUZZLE_FLASH;
    // The destroy button comes first, while no flash exists yet, so a count of 0 cannot be
    // confused with a flash that has already expired.
    a.Host().ExecuteEntityRaycast(true);
    a.s.group.Step(3);
    EXPECT_EQ(CountOn<game::NetworkEffect>(host(), flash), 0);
    a.Host().ExecutePrimaryAttack();
    a.s.group.Step(3);
    EXPECT_EQ(CountOn<game::NetworkEffect>(host(), flash), 1);
    EXPECT_EQ(CountOn<game::NetworkEffect>(c1(), flash), 1);
    // 3 + 225 = 228 frames, or 3.8 s after the shot; the 20 frames that follow make 248, or 4.13
    // s. The two checks close in on the four-second life from both sides.
    a.s.group.Step(225);  // 3.8 s
    EXPECT_EQ(CountOn<game::NetworkEffect>(c1(), flash), 1);
    a.s.group.Step(20);
    EXPECT_EQ(CountOn<game::NetworkEffect>(host(), flash), 0);
    EXPECT_EQ(CountOn<game::NetworkEffect>(c1(), flash), 0);
}

TEST_F(Attacks, ABreakingHitDropsOneNetworkedItemAndAPlantNone) {
    a.PlaceHostInTheSky();
    const glm::dvec3 block = glm::dvec3(a.Eye()) + glm::dvec3(0, 0, 2);
    a.Host().UnSelectItem();
    struct Case {
        const char* voxel;
        int damageBefore;  // so that the fists' 20 is exactly what is left
        int items;
    };
    for (const Case& c : {Case{"Stone", 40, 1}, Case{"Flower", 0, 0}}) {
        AttackSession::SetCell(host(), block, a.Voxel(c.voxel));
        if (c.damageBefore > 0) {
            voxel::Chunk* chunk = nullptr;
            int index = 0;
            a.ServerWorld().GetVoxel(block, &chunk, &index);
            a.ServerWorld().DamageVoxel(voxel::VoxelHitInfo::OnVoxel(*chunk, index, block, block, {0, 0, -1}), c.damageBefore,
                                        voxel::EditEffects{.particles = false, .sound = false});
            ASSERT_EQ(a.ServerWorld().GetResistancePointsLeft(*chunk, index), 20);
        }
        const int before = CountOn<game::NetworkItem>(host());
        const int beforeOnClient = CountOn<game::NetworkItem>(c1());
        a.s.group.Step(60);
        a.Host().ExecutePrimaryAttack();
        a.s.group.Step(4);
        EXPECT_EQ(AttackSession::CellType(host(), block), nullptr) << c.voxel << " broken";
        EXPECT_EQ(CountOn<game::NetworkItem>(host()) - before, c.items) << c.voxel;
        EXPECT_EQ(CountOn<game::NetworkItem>(c1()) - beforeOnClient, c.items) << c.voxel << " on a client";
    }
}

TEST_F(Attacks, ABlowReachesTheBlockThroughADroppedItemsPickupZone) {
    a.PlaceHostInTheSky();
    const glm::dvec3 block = glm::dvec3(a.Eye()) + glm::dvec3(0, 0, 2);
    a.Host().UnSelectItem();
    AttackSession::SetCell(host(), block, a.Voxel("Stone"));
    voxel::Chunk* chunk = nullptr;
    int index = 0;
    a.ServerWorld().GetVoxel(block, &chunk, &index);
    const int whole = a.ServerWorld().GetResistancePointsLeft(*chunk, index);
    // An item hanging in the line of the blow, its pickup zone around it.
    GameObject* item = game::ItemDrops::Of(*host()).DropVoxel(a.Voxel("Stone"), a.Eye() + glm::vec3(0, 0, 1.2f));
    ASSERT_NE(item, nullptr);
    net::NetworkServer::For(*host()).Spawn(*item);
    a.s.group.Step(60);
    if (auto* body = item->GetComponentInChildren<Rigidbody>()) body->isKinematic = true;
    item->transform().SetPosition(a.Eye() + glm::vec3(0, 0, 1.2f));
    a.s.group.Step(1);
    a.Host().ExecutePrimaryAttack();
    a.s.group.Step(4);
    EXPECT_EQ(a.ServerWorld().GetResistancePointsLeft(*chunk, index), whole - a.Host().config().melee.meleeBluntDamage);
}

TEST_F(Attacks, TheBowShootsItsOwnersArrowAndABombIsThrownArmedByItsItem) {
    a.PlaceHostInTheSky();
    NetworkPlayer& p = a.Host();
    a.HostHolds("Arrow");
    p.ExecutePrimaryAttack();
    a.s.group.Step(2);
    const auto arrows = host()->scenes().FindObjectsOfType<game::NetworkArrow>();
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(arrows[0]->owner, static_cast<game::ILivingEntity*>(&p));
    EXPECT_EQ(CountOn<game::NetworkArrow>(c1()), 1);
    EXPECT_EQ(a.s.OnServer(host()).lastUsedItemName.get(), "Arrow");

    a.s.group.Step(70);
    a.HostHolds("Bomb");
    const float bombs = p.inventory()->GetItemQuantity(a.Item("Bomb"));
    auto* sound = SpineSession::CopyOn(c1(), p)->GetComponent<AudioSource>();
    sound->TakeOneShots();
    p.ExecutePrimaryAttack();
    a.s.group.Step(12);  // 0.2 s: the throw comes 0.3 s after the press
    EXPECT_EQ(CountOn<game::BombExploder>(host()), 0);
    ASSERT_TRUE(a.s.group.StepUntil([&] { return CountOn<game::BombExploder>(host()) == 1; }, 12));
    EXPECT_FLOAT_EQ(p.inventory()->GetItemQuantity(a.Item("Bomb")), bombs - 1);
    game::BombExploder& bomb = *host()->scenes().FindObjectOfType<game::BombExploder>();
    EXPECT_TRUE(bomb.isArmed);
    EXPECT_EQ(bomb.owner, static_cast<game::ILivingEntity*>(&p));
    EXPECT_EQ(bomb.damage, 100);
    EXPECT_EQ(bomb.damageRadius, 5);
    EXPECT_FLOAT_EQ(bomb.countdown, 4);
    EXPECT_NEAR(glm::length(bomb.GetComponent<game::NetworkItem>()->initialVelocity), 15, 1e-3);
    a.s.group.Step(2);
    bool fuse = false;
    for (const auto& [clip, volume] : sound->TakeOneShots()) fuse |= clip && clip->name == "fuse";
    EXPECT_TRUE(fuse) << "the bomb's sound on the other clients' copy of the thrower";
}

TEST_F(Attacks, TheDrawnBowShowsItsArrowWhichTheShotHidesAndTheReloadBringsBack) {
    a.PlaceHostInTheSky();
    NetworkPlayer& p = a.Host();
    game::PlayerConfig config = p.config();
    config.BowReload = MakeClip("bow_reload");
    p.Configure(config);
    a.HostHolds("Arrow");
    GameObject& arrow = p.body().arrowDirection()->gameObject();
    ASSERT_NE(arrow.GetComponent<Renderer>(), nullptr) << "the arrow model on the bow";
    EXPECT_TRUE(arrow.GetComponent<Renderer>()->model);
    EXPECT_TRUE(arrow.activeSelf());
    p.ExecutePrimaryAttack();
    Animator& animator = *p.body().animator();
    ASSERT_TRUE(a.s.group.StepUntil([&] { return animator.IsInState(4, "Bow_Attack_Shoot"); }, 10));
    a.s.group.Step(1);
    EXPECT_FALSE(arrow.activeSelf()) << "shot";
    NetworkPlayer& seen = *SpineSession::CopyOn(c1(), p);
    ASSERT_TRUE(a.s.group.StepUntil([&] { return !seen.body().arrowDirection()->gameObject().activeSelf(); }, 30))
        << "the others see the shot too";

    // While the shot plays, another press shoots nothing, whatever the cooldown says.
    p.combat().SetLastAttackTime(-100);
    const float arrows = p.inventory()->GetItemQuantity(a.Item("Arrow"));
    p.ExecutePrimaryAttack();
    EXPECT_FLOAT_EQ(p.inventory()->GetItemQuantity(a.Item("Arrow")), arrows);

    p.GetComponent<AudioSource>()->TakeOneShots();
    ASSERT_TRUE(a.s.group.StepUntil([&] { return arrow.activeSelf(); }, 60)) << "reloaded";
    bool reload = false;
    for (const auto& [clip, volume] : p.GetComponent<AudioSource>()->TakeOneShots()) reload |= clip == p.config().BowReload;
    EXPECT_TRUE(reload);
    EXPECT_FALSE(host().log.Contains("has no receiver"));
}

TEST_F(Attacks, ADeathPlaysTheDeathSoundOnEveryCopy) {
    NetworkPlayer& victim = a.s.OnServer(c1());
    std::vector<AudioSource*> copies;
    // Collects the victim's copy on all three peers, its own client included, and empties each
    // one's sounds, so the count below starts from zero.
    for (TestRuntime* t : {a.host, a.peers[0], a.peers[1]}) {
        copies.push_back(SpineSession::CopyOn(*t, victim)->GetComponent<AudioSource>());
        copies.back()->TakeOneShots();
    }
    // Health is set on the server's copy without an attack, so the sound has to follow from the
    // health change alone. Exactly one is expected on each copy; two would mean a peer played it
    // twice.
    victim.health = -10;
    a.s.group.Step(30);
    for (AudioSource* copy : copies) {
        int deaths = 0;
        for (const auto& [clip, volume] : copy->TakeOneShots()) deaths += clip && clip->name == "death";
        EXPECT_EQ(deaths, 1) << copy->runtime().name();
    }
}

TEST_F(Attacks, VoxelDamageReachesEveryClientWithoutLeavingItemsOfItsOwn) {
    a.PlaceHostInTheSky();
    const glm::dvec3 block = glm::dvec3(a.Eye()) + glm::dvec3(0, 0, 2);
    int localDrops = 0;
    std::map<TestRuntime*, int> shown;  // bursts of chips or debris each copy showed
    for (TestRuntime* t : {a.host, a.peers[0], a.peers[1]}) {
        a.World(*t).GetChunkAt(block, true);
        a.World(*t).collectableDropped.Subscribe([&](const voxel::VoxelDefinition&, const glm::dvec3&) { ++localDrops; });
        a.World(*t).particleBurstRequested.Subscribe([&shown, t](const voxel::ParticleBurst&) { ++shown[t]; });
    }
    for (TestRuntime* t : {a.peers[0], a.peers[1]})
        ASSERT_TRUE(a.s.group.StepUntil([&] { return a.World(*t).GetChunkAt(block) && a.World(*t).GetChunkAt(block)->generated; },
                                        ATTACK_WORLD_FRAMES));
    for (TestRuntime* t : {a.host, a.peers[0], a.peers[1]}) AttackSession::SetCell(*t, block, a.Voxel("Stone"));
    a.HostHolds("SwordCurved");
    a.Host().ExecutePrimaryAttack();
    a.s.group.Step(4);
    for (TestRuntime* t : {a.host, a.peers[0], a.peers[1]}) {
        voxel::Chunk* chunk = nullptr;
        int index = 0;
        a.World(*t).GetVoxel(block, &chunk, &index);
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(a.World(*t).GetResistancePointsLeft(*chunk, index), 60 - 35) << t->runtime->name();
        EXPECT_EQ(shown[t], 1) << t->runtime->name() << " shows the hit once";
    }
    a.s.group.Step(60);
    a.Host().ExecutePrimaryAttack();
    a.s.group.Step(4);
    for (TestRuntime* t : {a.host, a.peers[0], a.peers[1]}) {
        EXPECT_EQ(AttackSession::CellType(*t, block), nullptr) << "broken everywhere";
        EXPECT_EQ(shown[t], 2) << t->runtime->name();
        EXPECT_EQ(voxel::ModifiedChunksHash(a.World(*t)).hash, voxel::ModifiedChunksHash(a.ServerWorld()).hash);
    }
    EXPECT_EQ(localDrops, 0) << "the server's networked drop is the only item";
}

TEST_F(Attacks, TheTargetsLifeBarShowsHeadshotsFollowsOtherHitsAndBlinksForTheDead) {
    NetworkPlayer& p = a.Host();
    NetworkPlayer& victim = a.s.OnServer(c1());
    const glm::vec3 head = victim.transform().Find("HeadHitBox")->position();
    a.PlaceHost(head - glm::vec3(0, 1.6f, 3));
    a.HostHolds("Pistol");
    a.s.group.Step(3);
    p.ExecutePrimaryAttack();
    a.s.group.Step(3);
    ASSERT_EQ(victim.health.get(), 200 - 90) << "45 on the head counts twice";
    ASSERT_TRUE(p.hud()->lifebarIndicator() && p.hud()->headshot() && p.hud()->targetName());
    EXPECT_TRUE(p.hud()->lifebarIndicator()->activeSelf());
    EXPECT_TRUE(p.hud()->headshot()->activeSelf());
    EXPECT_EQ(p.hud()->targetName()->GetComponent<ui::Text>()->text, victim.playerName.get());
    a.s.group.Step(40);
    EXPECT_FLOAT_EQ(p.hud()->lifebarAmount()->transform().localScale().x, 110.0f / 200) << "slid to the new value";

    victim.health = 80;  // a hit this player did not make
    a.s.group.Step(1);
    EXPECT_FALSE(p.hud()->headshot()->activeSelf()) << "refreshed without the label";
    EXPECT_FLOAT_EQ(p.hud()->targetValue(), 80.0f / 200);
    EXPECT_TRUE(p.hud()->lifebarIndicator()->activeSelf());

    // The kill, in frames short enough to see the blinking before the bar goes.
    victim.health = -10;
    auto shown = [&] { return p.hud()->lifebarIndicator()->activeSelf(); };
    p.UpdateLifebarIndicatorValues(&victim, 1);
    std::vector<bool> frames;
    for (int i = 0; i < 48; ++i) {
        host().Step(1, 0.001);
        frames.push_back(shown());
    }
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(frames[static_cast<std::size_t>(i)], (i + 1) % 24 < 13) << "frame " << i + 1 << " after the kill";
    host().Step(60, 0.001);
    EXPECT_FALSE(shown()) << "gone 0.1 s after the kill";
    EXPECT_EQ(p.hud()->target(), nullptr);
}

TEST_F(Attacks, TheServerRefusesWhatTheClientMayNotAsk) {
    NetworkPlayer& own = a.Local(c1());
    NetworkPlayer& server = a.s.OnServer(c1());
    auto eye = [&] { return server.EyePosition(); };
    const glm::vec3 ahead(0, 0, 1);
    auto holds = [&](const char* item) {
        if (!server.serverInventory().Holds(a.Item(item))) server.serverInventory().Add(a.Item(item), 5);
        own.SetHandItem(a.Item(item));
        ASSERT_TRUE(a.s.group.StepUntil([&] { return server.currentItemName.get() == item; }, 30)) << item;
        a.s.group.Step(200);  // every cooldown over
    };
    struct Case {
        const char* hand;
        std::function<void()> send;
        const char* line;
    };
    const Case cases[] = {
        {"Pistol", [&] { own.SendCommand(&NetworkPlayer::CmdRaycastWeapon, eye(), ahead, 40.0f, 9999, false); },
         "Command CmdRaycastWeapon dropped: weaponDamage above the hand item's"},
        {"Pistol", [&] { own.SendCommand(&NetworkPlayer::CmdRaycastWeapon, eye(), ahead, 40.0f, 45, true); },
         "Command CmdRaycastWeapon dropped: weaponDamage above the hand item's"},  // the destroy button deals 20
        {"Pistol", [&] { own.SendCommand(&NetworkPlayer::CmdRaycastWeapon, eye(), ahead, 100.0f, 45, false); },
         "Command CmdRaycastWeapon dropped: length beyond the hand item's range"},
        {"Pistol", [&] { own.SendCommand(&NetworkPlayer::CmdRaycastWeapon, eye() + glm::vec3(0, 2.5f, 0), ahead, 40.0f, 45, false); },
         "Command CmdRaycastWeapon dropped: argument origin too far from the player's eye"},
        {"Pistol",
         [&] {
             for (int i = 0; i < 2; ++i) own.SendCommand(&NetworkPlayer::CmdRaycastWeapon, eye(), ahead, 40.0f, 45, false);
         },
         "Command CmdRaycastWeapon dropped: faster than the item's cooldown"},
        {"Arrow",
         [&] {
             for (int i = 0; i < 2; ++i)
                 own.SendCommand(&NetworkPlayer::CmdSpawnArrow, eye(), glm::quat(1, 0, 0, 0), std::string("Arrow"));
         },
         "Command CmdSpawnArrow dropped: faster than the item's cooldown"},
        {"Bomb",
         [&] {
             for (int i = 0; i < 2; ++i) own.SendCommand(&NetworkPlayer::CmdThrowBomb, eye(), ahead, 10, std::string("Bomb"));
         },
         "Command CmdThrowBomb dropped: faster than the item's cooldown"},
        {"Potion",
         [&] {
             for (int i = 0; i < 2; ++i) own.SendCommand(&NetworkPlayer::UsePotion, std::string("Potion"));
         },
         "Command UsePotion dropped: faster than the item's cooldown"},
        {"Pistol", [&] { own.SendCommand(&NetworkPlayer::UsePotion, std::string("Pistol")); },
         "Command UsePotion dropped: argument itemName has no healthPoints"},
        {"Pistol", [&] { own.SendCommand(&NetworkPlayer::UsePotion, std::string("Potion")); },
         "Command UsePotion dropped: argument itemName not the item in hand"},
        {"Arrow", [&] { own.SendCommand(&NetworkPlayer::CmdSpawnArrow, eye() + glm::vec3(0, 0, 5), glm::quat(1, 0, 0, 0), std::string("Arrow")); },
         "Command CmdSpawnArrow dropped: argument position out of the player's reach"},
        {"Pistol", [&] { own.SendCommand(&NetworkPlayer::CmdSpawnArrow, eye(), glm::quat(1, 0, 0, 0), std::string("Pistol")); },
         "Command CmdSpawnArrow dropped: no bow in hand"},
        {"Bomb", [&] { own.SendCommand(&NetworkPlayer::CmdThrowBomb, eye() + glm::vec3(5, 0, 0), ahead, 10, std::string("Bomb")); },
         "Command CmdThrowBomb dropped: argument position out of the player's reach"},
        {"Bomb", [&] { own.SendCommand(&NetworkPlayer::CmdThrowBomb, eye(), ahead * 50.0f, 10, std::string("Bomb")); },
         "Command CmdThrowBomb dropped: argument direction not a unit vector"},
        {"Potion", [&] { own.SendCommand(&NetworkPlayer::CmdThrowBomb, eye(), ahead, 10, std::string("Potion")); },
         "Command CmdThrowBomb dropped: argument itemName not a bomb"},
        {"Bow", [&] { own.SendCommand(&NetworkPlayer::CmdRaycastWeapon, eye(), ahead, 3.0f, 0, false); },
         "Command CmdRaycastWeapon dropped: the item in hand does not strike"},
        {"Bomb", [&] { own.SendCommand(&NetworkPlayer::CmdRaycastWeapon, eye(), ahead, 3.0f, 0, false); },
         "Command CmdRaycastWeapon dropped: the item in hand does not strike"},
        {"Stone", [&] { own.SendCommand(&NetworkPlayer::CmdPlaceVoxel, eye() + glm::vec3(0, 0, 40), std::string("Stone"), 1.0f, 0); },
         "Command CmdPlaceVoxel dropped: argument position out of the player's reach"},
        {"Stone", [&] { own.SendCommand(&NetworkPlayer::CmdPlaceVoxel, eye() + ahead, std::string(), 1.0f, 0); },
         "Command CmdPlaceVoxel dropped: argument voxelTypeName not a placeable block"},
        {"Stone", [&] { own.SendCommand(&NetworkPlayer::CmdPlaceVoxel, eye() + ahead, std::string("Stone"), 0.0f, 0); },
         "Command CmdPlaceVoxel dropped: argument amount out of range"},
        {"Stone", [&] { own.SendCommand(&NetworkPlayer::CmdPlaceVoxel, eye() + ahead, std::string("Stone"), 1.0f, 4); },
         "Command CmdPlaceVoxel dropped: argument textureRotation out of range"},
    };
    server.health = 100;
    for (const Case& c : cases) {
        holds(c.hand);
        const int before = host().log.Count(LogLevel::Warning, c.line);
        c.send();
        ASSERT_TRUE(a.s.group.StepUntil([&] { return host().log.Count(LogLevel::Warning, c.line) == before + 1; }, 30)) << c.line;
        a.s.group.Step(3);
        EXPECT_EQ(host().log.Count(LogLevel::Warning, c.line), before + 1) << c.line;
    }
    EXPECT_EQ(server.health.get(), 150) << "one potion of the pair healed";

    // The accepted commands of the table were the first of each pair; a lower ask stays lower.
    CountingCreature& crab = a.AddCreature(eye() + glm::vec3(0, 0, 2));
    holds("Pistol");
    own.SendCommand(&NetworkPlayer::CmdRaycastWeapon, eye(), ahead, 40.0f, 10, false);
    a.s.group.Step(4);
    EXPECT_EQ(crab.health, 90);
}

TEST(AttacksOnADedicatedServer, TheServerAppliesVoxelDamageItselfAndItsClientsHoldIt) {
    SpineSession s;
    TestRuntime& server = s.Dedicated();
    TestRuntime& c1 = s.Join("c1");
    game::NetworkPlayer* own = SpineSession::LocalPlayer(c1);
    ASSERT_TRUE(s.group.StepUntil([&] { return voxel::VoxelWorld::Instance(*c1)->isInitialized(); }, ATTACK_WORLD_FRAMES));
    own->body().firstPerson()->SetEnabled(false);
    s.group.Step(5);
    game::NetworkPlayer& copy = s.OnServer(c1);
    voxel::VoxelWorld& world = *voxel::VoxelWorld::Instance(*server);
    const glm::dvec3 block = glm::dvec3(copy.EyePosition()) + glm::dvec3(0, 0, 2);
    AttackSession::SetCell(server, block, world.content().Voxel("Stone"));
    for (int z = 0; z < 2; ++z) AttackSession::SetCell(server, block - glm::dvec3(0, 0, 1 + z), nullptr);
    int damagedEvents = 0;
    world.voxelDamaged.Subscribe([&](voxel::Chunk&, int) { ++damagedEvents; });
    own->SendCommand(&NetworkPlayer::CmdRaycastWeapon, copy.EyePosition(), glm::vec3(0, 0, 1), 3.0f, 20, true);
    s.group.Step(3);
    voxel::Chunk* chunk = nullptr;
    int index = 0;
    world.GetVoxel(block, &chunk, &index);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(world.GetResistancePointsLeft(*chunk, index), 60 - 20);
    EXPECT_EQ(damagedEvents, 1) << "the server's own edit is heard, as every edit is";
    voxel::VoxelWorld& onClient = *voxel::VoxelWorld::Instance(*c1);
    ASSERT_TRUE(s.group.StepUntil([&] { return voxel::ModifiedChunksHash(onClient).Line() == voxel::ModifiedChunksHash(world).Line(); }, 30));
    voxel::Chunk* held = nullptr;
    onClient.GetVoxel(block, &held, &index);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(onClient.GetResistancePointsLeft(*held, index), 60 - 20) << "the client holds the crack";
}

}  // namespace
}  // namespace qs::test

namespace qs::test {
namespace {

// A fair client over real sockets and a link whose datagrams wait 0 to 167 ms each way (80 ms
// of jitter about the mean): pressing as often as its cooldown lets it, no press is lost.
TEST(AttacksOverAJitteryLink, AFairClientPressingAtTheCooldownLosesNoPress) {
    SpineSession s(LoopbackTransport());
    TestRuntime& server = s.Dedicated();
    JitterRelay relay(net::NetworkServer::For(*server).port(), 0, 10, 11);
    ASSERT_TRUE(relay.ok());
    server->AddHook(FrameStage::NetworkReceive, [&] { relay.Poll(); });
    TestRuntime& c1 = s.Join("c1", {}, relay.port());
    NetworkPlayer* own = SpineSession::LocalPlayer(c1);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(s.group.StepUntil([&] { return voxel::VoxelWorld::Instance(*c1)->isInitialized() && own->inventory(); },
                                  SOCKET_FRAMES));
    own->body().firstPerson()->SetEnabled(false);
    own->SetHandItem(voxel::VoxelWorld::Instance(*c1)->content().Item("Pistol"));
    ASSERT_TRUE(s.group.StepUntil([&] { return s.OnServer(c1).currentItemName.get() == "Pistol"; }, SOCKET_FRAMES));
    GameObject& o = server->scenes().Active().CreateObject("Ear");
    o.transform().SetPosition(s.OnServer(c1).transform().position() + glm::vec3(40, 0, 0));
    auto& ear = o.AddComponent<CountingCreature>();
    s.World().RegisterMob(ear);
    s.group.Step(60);

    int presses = 0;
    float last = own->combat().lastAttackTime();
    for (int frame = 0; frame < 900; ++frame) {
        own->ExecutePrimaryAttack();  // as often as the client's own cooldown lets it through
        if (own->combat().lastAttackTime() != last) ++presses;
        last = own->combat().lastAttackTime();
        s.group.Step();
    }
    ASSERT_TRUE(s.group.StepUntil([&] { return ear.loudSounds >= presses; }, 600));
    EXPECT_GE(presses, 25);
    EXPECT_EQ(ear.loudSounds, presses);
    EXPECT_FALSE(server.log.Contains("faster than the item's cooldown"));
}

}  // namespace
}  // namespace qs::test
