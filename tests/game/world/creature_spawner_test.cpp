// The spawners on a host: the populator's chance from the stored amount, its groups, the chunks
// it leaves alone; the periodic spawner's rate, the distances it keeps from players, the sacred
// block that calls creatures up, and the caps that keep a long-running server from filling up.
#include "engine/game_object.h"
#include "engine/preferences.h"
#include "game/world/server_prefab_spawner.h"
#include "game/world/server_repeating_spawner.h"
#include "net/replicated_object.h"
#include "support/creature_session.h"
#include "voxel/voxel_world.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <set>

namespace qs::test {
namespace {

using game::ServerPrefabSpawner;
using game::ServerRepeatingSpawner;

constexpr const char* MARKER = "SpawnMarker";  // the cheapest spawnable object: it only counts
constexpr std::uint32_t MARKER_ASSET_ID = 0x515003F1;

void RegisterMarker(Runtime& r) {
    r.templates().Register(MARKER, [](GameObject& o) { o.AddComponent<net::ReplicatedObject>(); }, MARKER_ASSET_ID);
}

class CreatureSpawners : public CreatureSession {
protected:
    void SetUp() override { StartSession(0, RegisterMarker); }
    GameObject& Holder() { return (*host)->scenes().Active().CreateObject("Spawners"); }
    ServerPrefabSpawner& Populator() {
        auto& p = Holder().AddComponent<ServerPrefabSpawner>();
        p.Name = "TestPopulator";
        p.Prefabs = {MARKER};
        p.SpawnProbability = 2;  // every chunk passes the roll
        p.MinInstances = 2;
        p.MaxInstances = 4;
        p.AllowedBiomes = {ServerWorld().GetBiome(centre)};
        return p;
    }
    ServerRepeatingSpawner& Periodic() {
        auto& p = Holder().AddComponent<ServerRepeatingSpawner>();
        p.Name = "TestPeriodic";
        p.prefab = {MARKER};
        return p;
    }
    voxel::Chunk& FloorChunk() { return *ServerWorld().GetChunkAt(glm::dvec3(centre) - glm::dvec3(0, 1, 0)); }
    int Markers() {
        int n = 0;
        for (net::ReplicatedObject* o : ObjectsOnHost<net::ReplicatedObject>()) n += o->gameObject().name() == MARKER && !o->gameObject().isDestroyed();
        return n;
    }
};

TEST_F(CreatureSpawners, APopulatorsChanceComesFromTheStoredAmount) {
    struct Case {
        float amount;
        float expected;
    };
    for (Case c : {Case{0, 0.01f}, Case{1, 0.03f}, Case{2, 0.05f}}) {
        (*host)->prefs().SetFloat("TestPopulator", c.amount);
        ServerPrefabSpawner& p = Populator();
        p.LoadSettingsSpawnProbability();
        EXPECT_FLOAT_EQ(p.SpawnProbability, c.expected) << c.amount;
    }
    ServerPrefabSpawner& unnamed = Populator();
    unnamed.Name = "NoSuchAmount";
    unnamed.SpawnProbability = 0.2f;
    unnamed.LoadSettingsSpawnProbability();
    EXPECT_FLOAT_EQ(unnamed.SpawnProbability, 0.2f) << "without a stored amount the configured chance stays";
    EXPECT_TRUE(host->log.Contains("ServerPrefabSpawner NoSuchAmount: no preference with that name"));
}

TEST_F(CreatureSpawners, APopulatorPlacesGroupsOfTwoToFourAroundAGroundChunkAndLeavesOthersAlone) {
    std::set<int> sizes;
    voxel::Chunk& ground = FloorChunk();
    const glm::dvec3 c = ground.position();
    for (int i = 0; i < 30; ++i) {
        const int before = Markers();
        Populator().AddDetail(ground);
        sizes.insert(Markers() - before);
    }
    EXPECT_EQ(sizes, (std::set<int>{2, 3, 4}));
    for (net::ReplicatedObject* o : ObjectsOnHost<net::ReplicatedObject>()) {
        if (o->gameObject().name() != MARKER) continue;
        const glm::vec3 at = o->transform().position();
        EXPECT_GE(at.x - c.x, -5);
        EXPECT_LE(at.x - c.x, 4);
        EXPECT_GE(at.z - c.z, -5);
        EXPECT_LE(at.z - c.z, 4);
        EXPECT_FLOAT_EQ(at.y, FLOOR_TOP) << "on the ground";
    }

    const int before = Markers();
    ServerPrefabSpawner& p = Populator();
    p.AddDetail(ground);
    const int once = Markers();
    p.AddDetail(ground);
    EXPECT_EQ(Markers(), once) << "a chunk grown again is not populated again";
    EXPECT_GT(once, before);
    p.AllowedBiomes.clear();
    Populator().AllowedBiomes.clear();
    // The chunk above the floor: its ground lies more than 8 below its centre.
    Populator().AddDetail(*ServerWorld().GetChunkAt(glm::dvec3(centre) + glm::dvec3(0, 16, 0)));
    ServerPrefabSpawner& elsewhere = Populator();
    elsewhere.AllowedBiomes = {nullptr};
    elsewhere.AddDetail(ground);
    EXPECT_EQ(Markers(), once) << "high in the air, or outside the allowed biomes: none";
}

TEST_F(CreatureSpawners, APeriodicSpawnersRateComesFromTheStoredAmountWithinTheSlidersRange) {
    struct Case {
        float amount;  // < 0: none stored
        float interval, probability;
    };
    for (Case c : {Case{0, 5, 0.2f}, Case{1, 3, 0.35f}, Case{2, 1, 0.5f}, Case{-1, 3, 0.35f}, Case{3, 1, 0.5f}}) {
        ServerRepeatingSpawner& p = Periodic();
        p.Name = "Amount" + std::to_string(c.amount);
        if (c.amount >= 0) (*host)->prefs().SetFloat(p.Name, c.amount);
        p.LoadSettingsSpawnProbability();
        EXPECT_FLOAT_EQ(p.interval, c.interval) << c.amount;
        EXPECT_FLOAT_EQ(p.probability, c.probability) << c.amount;
    }
    EXPECT_TRUE(host->log.Contains("stored amount 3 is outside 0..2")) << "an amount past the slider is kept in range";
}

TEST_F(CreatureSpawners, APeriodicSpawnKeepsBetweenTenAndFiftyUnitsFromTheNearestPlayer) {
    const glm::vec3 player = Host().transform().position();
    ServerRepeatingSpawner& p = Periodic();
    Seconds(0.1);
    for (float d : {8.0f, 30.0f, 50.0f}) {
        p.spawnArea.center = player + glm::vec3(d, 0, 0);
        p.spawnArea.size = glm::vec3(0);
        GameObject* made = p.SpawnPrefab();
        EXPECT_EQ(made != nullptr, d == 30) << d << " units";
        if (made) {
            EXPECT_FLOAT_EQ(made->transform().position().y, ServerWorld().GetTerrainHeight(made->transform().position()));
        }
    }
}

TEST_F(CreatureSpawners, DamagingASacredBlockCallsUpOneToFourCreatures) {
    ServerRepeatingSpawner& p = Periodic();
    const voxel::VoxelDefinition* idol = ServerWorld().content().Voxel("Idol");
    p.sacredVoxels = {idol};
    p.spawnArea.center = Host().transform().position() + glm::vec3(0, 0, 30);
    p.spawnArea.size = glm::vec3(0);
    Seconds(0.1);
    const glm::dvec3 at = glm::dvec3(centre) + glm::dvec3(3.5, 0.5, 3.5);
    ServerWorld().PlaceVoxel(at, idol);
    std::set<int> called;
    for (int blow = 0; blow < 24; ++blow) {
        const int before = Markers();
        voxel::Chunk* chunk = nullptr;
        int index = -1;
        ServerWorld().GetVoxel(at, &chunk, &index);
        ServerWorld().DamageVoxel(voxel::VoxelHitInfo::OnVoxel(*chunk, index, at, at, {0, 1, 0}), 1, {.particles = false, .sound = false});
        called.insert(Markers() - before);
    }
    for (int n : called) {
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 4);
    }
    EXPECT_GE(called.size(), 3u) << "each blow draws its own number";
    ServerWorld().PlaceVoxel(at, ServerWorld().content().Voxel("Stone"));
    const int before = Markers();
    voxel::Chunk* chunk = nullptr;
    int index = -1;
    ServerWorld().GetVoxel(at, &chunk, &index);
    ServerWorld().DamageVoxel(voxel::VoxelHitInfo::OnVoxel(*chunk, index, at, at, {0, 1, 0}), 1, {.particles = false, .sound = false});
    EXPECT_EQ(Markers(), before) << "any other block calls nobody";
}

TEST_F(CreatureSpawners, SpawnsOverACapAreSkippedUntilACreatureIsGone) {
    s.World().creatureLimits = {3, 5};
    ServerRepeatingSpawner& first = Periodic();
    ServerRepeatingSpawner& second = Periodic();
    second.Name = "Second";
    const glm::vec3 spot = Host().transform().position() + glm::vec3(0, 0, 30);
    std::vector<GameObject*> made;
    for (int i = 0; i < 5; ++i) made.push_back(first.Spawn(spot.x, spot.y, spot.z));
    EXPECT_EQ(Markers(), 3) << "three of its own at most";
    EXPECT_EQ(host->log.Count("Spawner TestPeriodic stops spawning at 3 living creatures of its own and 3 in all (caps 3 and 5)"), 1)
        << "said once, not for every skipped spawn";
    for (int i = 0; i < 4; ++i) second.Spawn(spot.x, spot.y, spot.z);
    EXPECT_EQ(Markers(), 5) << "five in all at most";
    net::NetworkServer::For(**host).Destroy(*made[0]);
    s.group.Step();
    EXPECT_NE(first.Spawn(spot.x, spot.y, spot.z), nullptr) << "one gone, one more may come";
}

TEST_F(CreatureSpawners, AnEmptyPeriodicSpawnerSaysSoAndSwitchesOff) {
    ServerRepeatingSpawner& p = Periodic();
    p.prefab.clear();
    s.group.Step(2);
    EXPECT_FALSE(p.enabled());
    EXPECT_TRUE(host->log.Contains("No prefabs set in Nightly Spawner."));
}

}  // namespace
}  // namespace qs::test
