// A fight on the host: the host's own player (its copy is the server's) stands still where a
// test puts it, looking along +z, with clear air around it; a creature that only counts what
// happens to it; and cells set on any peer's world. Header-only, for the player's tests.
#pragma once

#include "engine/game_object.h"
#include "engine/physics/box_collider.h"
#include "engine/ui/text.h"
#include "game/world/living_entity.h"
#include "game/world/network_damage_taker.h"
#include "support/spine_session.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/player_inventory.h"
#include "voxel/voxel_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs::test {

// The world is made on a worker thread: waits for it are bounded in frames, not scheduled.
constexpr int ATTACK_WORLD_FRAMES = 200000;

// A creature as the world sees one: hit, scored, and hearing loud sounds.
class CountingCreature : public Component, public game::ICreature {
public:
    int health = 100;
    int loudSounds = 0;
    void ReceiveDamage(game::ILivingEntity*, int damage) override { health -= damage; }
    bool isAlive() const override { return health > 0; }
    float GetHealthPercentage() const override { return health / 100.0f; }
    Transform& GetTransform() override { return transform(); }
    void IncreaseScore(int) override {}
    void Disengage(game::ILivingEntity*) override {}
    std::string GetScreenName() const override { return "Crab"; }
    int GetScoreByHit() const override { return 5; }
    int GetScoreByKill() const override { return 50; }
    void NotifyLoudSound(const glm::vec3&, game::ILivingEntity*) override { ++loudSounds; }
};

// The life-bar panel the game scene's HUD carries, named as the player looks it up.
inline void WithLifebarHud(Runtime& r) {
    r.scenes().RegisterScene(game::SceneKeyword::GAME, [](Scene& scene) {
        game::BuildGameScene(scene);
        GameObject& hud = scene.CreateObject("GameUICanvas");
        GameObject& panel = scene.CreateObject("LifebarIndicator", &hud.transform());
        GameObject& bar = scene.CreateObject("Lifebar", &panel.transform());
        scene.CreateObject("LifebarAmount", &bar.transform());
        scene.CreateObject("TargetName", &panel.transform()).AddComponent<ui::Text>();
        scene.CreateObject("Headshot", &panel.transform());
    });
}

class AttackSession {
public:
    // A host (with the life-bar HUD) and `clients` clients, every body held still.
    explicit AttackSession(int clients = 2) {
        host = &s.Host(WithLifebarHud);
        for (int i = 0; i < clients; ++i) peers.push_back(&s.Join("c" + std::to_string(i + 1)));
        net::NetworkServer::For(**host).connectionLimits.logLinesPerSecond = 1000;
        Settle();
    }

    // Worlds made, starting hands exchanged, bodies still (tests place them).
    void Settle() {
        std::vector<TestRuntime*> all{host};
        all.insert(all.end(), peers.begin(), peers.end());
        EXPECT_TRUE(s.group.StepUntil([&] {
            for (TestRuntime* t : all) {
                if (!voxel::VoxelWorld::Instance(**t)->isInitialized()) return false;
                game::NetworkPlayer* own = SpineSession::LocalPlayer(*t);
                if (!own || own->currentItemName.get() != s.OnServer(*t).currentItemName.get()) return false;
            }
            return true;
        }, ATTACK_WORLD_FRAMES));
        for (TestRuntime* t : all)
            if (auto* body = SpineSession::LocalPlayer(*t)->body().firstPerson()) body->SetEnabled(false);
        s.group.Step(60);  // past the first cooldown, which counts from the start of the game
    }

    game::NetworkPlayer& Host() { return *SpineSession::LocalPlayer(*host); }
    game::NetworkPlayer& Local(TestRuntime& t) { return *SpineSession::LocalPlayer(t); }
    voxel::VoxelWorld& World(TestRuntime& t) { return *voxel::VoxelWorld::Instance(*t); }
    voxel::VoxelWorld& ServerWorld() { return World(*host); }
    const voxel::ItemDefinition* Item(const char* name) { return ServerWorld().content().Item(name); }
    const voxel::VoxelDefinition* Voxel(const char* name) { return ServerWorld().content().Voxel(name); }

    // The host's body at `feet`, looking along +z; the air in front of it cleared.
    void PlaceHost(const glm::vec3& feet) {
        game::NetworkPlayer& p = Host();
        p.transform().SetPosition(feet);
        p.transform().SetRotation({1, 0, 0, 0});
        if (p.config().body.cameraRotationAnchor) p.config().body.cameraRotationAnchor->SetLocalRotation({1, 0, 0, 0});
        const glm::ivec3 at = glm::floor(feet);
        for (int y = at.y; y <= at.y + 3; ++y)
            for (int z = at.z - 1; z <= at.z + 8; ++z)
                for (int x = at.x - 2; x <= at.x + 2; ++x) SetCell(*host, {x + 0.5, y + 0.5, z + 0.5}, nullptr);
    }
    glm::vec3 Eye() { return Host().EyePosition(); }
    // Puts the host's body in the sky above its start, where nothing is built yet.
    void PlaceHostInTheSky() {
        const glm::vec3 p = Host().transform().position();
        PlaceHost(glm::floor(glm::vec3(p.x, 100, p.z)));
    }

    static void SetCell(TestRuntime& on, const glm::dvec3& at, const voxel::VoxelDefinition* type) {
        voxel::PlaceOptions o;
        o.playSound = false;
        voxel::VoxelWorld::Instance(*on)->PlaceVoxel(at, type, o);
    }
    static const voxel::VoxelDefinition* CellType(TestRuntime& on, const glm::dvec3& at) {
        return voxel::VoxelWorld::Instance(*on)->GetVoxelDefinition(at);
    }

    // A creature on the server whose hit box is a 0.6-unit cube centred at `at`.
    CountingCreature& AddCreature(const glm::vec3& at) {
        GameObject& o = (*host)->scenes().Active().CreateObject("Crab");
        o.transform().SetPosition(at);
        auto& creature = o.AddComponent<CountingCreature>();
        GameObject& box = o.scene().CreateObject("HitBox", &o.transform());
        box.SetLayer(game::GameTemplates::HIT_BOX_LAYER);
        auto& collider = box.AddComponent<BoxCollider>();
        collider.size = {0.6f, 0.6f, 0.6f};
        collider.isTrigger = true;
        box.AddComponent<game::NetworkDamageTaker>();
        s.World().RegisterMob(creature);
        return creature;
    }

    // Puts `item` (with `quantity` more of it, in the host's own inventory and in what its server
    // copy carries) in the host's hand through its inventory.
    void HostHolds(const char* item, float quantity = 0) {
        voxel::PlayerInventory& inventory = *Host().inventory();
        const voxel::ItemDefinition* def = Item(item);
        if (quantity > 0) {
            inventory.AddInventoryItem(def, quantity);
            Host().serverInventory().Add(def, quantity);
        }
        inventory.SetSelectedItemIndex(inventory.IndexOf(def));
        ASSERT_EQ(Host().currentItem(), def) << item;
    }

    SpineSession s;
    TestRuntime* host = nullptr;
    std::vector<TestRuntime*> peers;
};

}  // namespace qs::test
