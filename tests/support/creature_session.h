// Creatures on a host (and its clients) over the in-memory network: the island's own spawners
// stopped, a flat stone floor high in the air around the host's player, where a test puts
// creatures from the game's templates and players where it wants them. Header-only, for the
// game's tests.
#pragma once

#include "engine/game_object.h"
#include "engine/navigation/nav_agent.h"
#include "game/creatures/network_mob.h"
#include "game/world/server_prefab_spawner.h"
#include "game/world/server_repeating_spawner.h"
#include "net/network_server.h"
#include "net/network_transform.h"
#include "support/spine_session.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/voxel_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace qs::test {

// The world is made on a worker thread: waits for it are bounded in frames, not scheduled.
constexpr int CREATURE_WORLD_FRAMES = 200000;

class CreatureSession : public ::testing::Test {
protected:
    static constexpr int FLOOR_HALF = 20;   // cells from the centre to the floor's edge
    static constexpr int FLOOR_TOP = 110;   // height of the floor's top face, above every hill

    // A host with `clients` clients; `beforeLobby` runs on every peer (templates of a test's own).
    void StartSession(int clients = 0, const std::function<void(Runtime&)>& beforeLobby = {}) {
        host = &s.Host(beforeLobby);
        for (int i = 0; i < clients; ++i) peers.push_back(&s.Join("c" + std::to_string(i + 1), beforeLobby));
        all = peers;
        all.insert(all.begin(), host);
        ASSERT_TRUE(s.group.StepUntil([&] {
            for (TestRuntime* t : all)
                if (!voxel::VoxelWorld::Instance(**t)->isInitialized()) return false;
            return true;
        }, CREATURE_WORLD_FRAMES));
        StopSpawners();
        for (TestRuntime* t : all)
            if (auto* body = SpineSession::LocalPlayer(*t)->body().firstPerson()) body->SetEnabled(false);
        BuildFloor();
    }

    // The island's creatures stay away: a test meets only the creatures it makes.
    void StopSpawners() {
        for (auto& p : s.World().MobSpawners)
            if (p) p->Prefabs.clear();
        for (auto& p : s.World().MobRepeatedSpawners)
            if (p) {
                p->prefab.clear();
                p->CancelInvoke();
            }
    }

    voxel::VoxelWorld& ServerWorld() { return *voxel::VoxelWorld::Instance(**host); }

    // Stone from centre − FLOOR_HALF to centre + FLOOR_HALF, its top at FLOOR_TOP, in the middle
    // of the host player's chunk column, whose neighbours are grown; the player stands on it.
    void BuildFloor() {
        voxel::VoxelWorld& world = ServerWorld();
        const glm::vec3 at = Host().transform().position();
        const int cx = static_cast<int>(std::floor(at.x / 16)), cz = static_cast<int>(std::floor(at.z / 16));
        centre = {cx * 16 + 8.0f, static_cast<float>(FLOOR_TOP), cz * 16 + 8.0f};
        ASSERT_TRUE(s.group.StepUntil([&] {
            for (int dz = -2; dz <= 2; ++dz)
                for (int dx = -2; dx <= 2; ++dx)
                    for (int y = FLOOR_TOP - 17; y <= FLOOR_TOP + 17; y += 16) {
                        voxel::Chunk* c = world.GetChunkAt({centre.x + dx * 16, y, centre.z + dz * 16}, true);
                        if (!c || !c->generated) return false;
                    }
            return true;
        }, CREATURE_WORLD_FRAMES));
        const voxel::VoxelDefinition* stone = world.content().Voxel("Stone");
        voxel::PlaceOptions o;
        o.playSound = false;
        for (int dz = -FLOOR_HALF; dz < FLOOR_HALF; ++dz)
            for (int dx = -FLOOR_HALF; dx < FLOOR_HALF; ++dx)
                world.PlaceVoxel({centre.x + dx + 0.5, FLOOR_TOP - 0.5, centre.z + dz + 0.5}, stone, o);
        PlacePlayer(Host(), {0, 0, -FLOOR_HALF + 1.5f});
        for (TestRuntime* t : peers) {
            // Tests move clients' players across the floor at once, which the server's movement
            // check would refuse as a teleport.
            for (auto* sync : OnServer(*t).gameObject().GetComponents<net::NetworkTransform>()) {
                sync->maxHorizontalSpeed = 0;
                sync->maxVerticalSpeed = 0;
            }
            ParkPlayer(*t);
        }
        s.group.Step(5);
    }
    // A client's player far away at the floor's height (within the world's layers, so its chunk
    // is grown), where no creature of the floor notices it; it is the owner of its body's pose, so
    // the client's copy is moved.
    void ParkPlayer(TestRuntime& t) { PlacePlayer(*SpineSession::LocalPlayer(t), {0, 0, 150}); }

    game::NetworkPlayer& Host() { return *SpineSession::LocalPlayer(*host); }
    game::NetworkPlayer& OnServer(TestRuntime& t) { return s.OnServer(t); }
    // A player's feet at `offset` from the floor's centre.
    void PlacePlayer(game::NetworkPlayer& p, glm::vec3 offset) { p.transform().SetPosition(centre + offset); }

    // A creature from the game's template `name` at `offset` from the floor's centre, facing
    // `yaw` degrees (0: +z), spawned by the host.
    template <class T = game::NetworkMob>
    T& Spawn(const std::string& name, glm::vec3 offset, float yaw = 0) {
        Runtime& r = **host;
        GameObject* o = r.templates().Instantiate(name, r.scenes().Active(), centre + offset,
                                                  glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)));
        EXPECT_NE(o, nullptr) << name;
        EXPECT_TRUE(net::NetworkServer::For(r).Spawn(*o));
        T* mob = o->GetComponent<T>();
        EXPECT_NE(mob, nullptr) << name;
        return *mob;
    }
    // Steps until the creature ticks (its start routine is done).
    void WaitReady(game::NetworkMob& mob) {
        ASSERT_TRUE(s.group.StepUntil([&] { return mob.isReady; }, 60 * 10)) << mob.screenName << " never got ready";
    }
    // Seconds of game time, stepped frame by frame.
    void Seconds(double seconds) { s.group.Step(static_cast<int>(std::lround(seconds * 60))); }
    bool WaitFor(const std::function<bool()>& done, double seconds) {
        return s.group.StepUntil(done, static_cast<int>(std::lround(seconds * 60)));
    }
    // The copy of a spawned object on `on`, or null.
    template <class T>
    static T* CopyOn(TestRuntime& on, const net::NetworkedComponent& of) {
        net::ReplicatedObject* o = net::NetworkClient::For(*on.runtime).FindObject(of.netId());
        return o ? o->GetComponent<T>() : nullptr;
    }
    template <class T>
    std::vector<T*> ObjectsOnHost() {
        return (*host)->scenes().template FindObjectsOfType<T>();
    }

    SpineSession s;
    TestRuntime* host = nullptr;
    std::vector<TestRuntime*> peers;  // the clients
    std::vector<TestRuntime*> all;    // the host first
    glm::vec3 centre{0.0f};           // the floor's centre, on its top face
};

}  // namespace qs::test
