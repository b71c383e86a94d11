// Cost of the physics step per body on voxel terrain (awake bodies in contact, sleeping bodies,
// fast projectiles swept along their step) and of 50-unit ray casts among colliders.
#include "bench_terrain.h"
#include "engine/game_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/runtime.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using qs::bench::BenchTerrain;

// A populated physics world shared by the awake, sleeping and ray cast benchmarks: alternating
// boxes and spheres on a grid over the terrain, stepped for two simulated seconds before the
// constructor returns.
struct Scene {
    explicit Scene(int bodies, bool sleepy) {
        rt = std::make_unique<qs::Runtime>(qs::RuntimeOptions{.name = "bench", .consoleLog = false});
        auto& world = qs::PhysicsWorld::Of(*rt);
        world.SetVoxels(&terrain);
        // A delay of a billion seconds is never reached in a run, so bodies cannot drop out of the
        // measured work by falling asleep.
        if (!sleepy) world.settings.sleepDelay = 1e9f;
        for (int i = 0; i < bodies; ++i) {
            // Rows of 100 bodies, two cells apart: body 150 stands at x = 0, z = -98. The rows
            // must stay within the terrain's 128 cells either side of the origin.
            int x = (i % 100) * 2 - 100, z = (i / 100) * 2 - 100;
            auto& go = rt->scenes().Active().CreateObject("body");
            // The centre starts 0.6 above the ground, leaving a gap of 0.2 below a sphere and 0.3
            // below a box, so nothing starts embedded and each body has a short drop.
            go.transform().SetPosition({x + 0.5f, terrain.Ground(x, z) + 0.6f, z + 0.5f});
            if (i % 2) go.AddComponent<qs::SphereCollider>().radius = 0.4f;
            else go.AddComponent<qs::BoxCollider>().size = {0.6f, 0.6f, 0.6f};
            auto& body = go.AddComponent<qs::Rigidbody>();
            // A horizontal push of unit speed in a direction that varies with the index; with
            // friction at zero below, friction does not bring the bodies to rest.
            if (!sleepy) body.velocity = {std::sin(i * 1.7f), 0, std::cos(i * 1.7f)};
            body.friction = 0;
        }
        // Settle before measuring.
        for (int s = 0; s < 100; ++s) world.Step(0.02f);
    }
    // Declared before the runtime because members are destroyed in reverse order: the physics
    // world holds a pointer to this terrain, which must outlive it.
    BenchTerrain terrain;
    std::unique_ptr<qs::Runtime> rt;
};

void BM_StepAwakeBodies(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    Scene scene(n, false);
    auto& world = qs::PhysicsWorld::Of(*scene.rt);
    for (auto _ : state) world.Step(0.02f);
    state.SetItemsProcessed(state.iterations() * n);  // body steps
}
BENCHMARK(BM_StepAwakeBodies)->Arg(100)->Arg(1000);

void BM_StepSleepingBodies(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    Scene scene(n, true);
    auto& world = qs::PhysicsWorld::Of(*scene.rt);
    // Another four simulated seconds, untimed, give the bodies time to come to rest and fall
    // asleep.
    for (int s = 0; s < 200; ++s) world.Step(0.02f);
    for (auto _ : state) world.Step(0.02f);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StepSleepingBodies)->Arg(1000);

// Small fast spheres launched at the ground from just above it, so most sweeps end in a hit that
// is narrowed down by halving. Each iteration puts them back at their launch points first.
void BM_StepFastProjectiles(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    BenchTerrain terrain;
    qs::Runtime rt(qs::RuntimeOptions{.name = "bench", .consoleLog = false});
    auto& world = qs::PhysicsWorld::Of(rt);
    world.SetVoxels(&terrain);
    struct Launch {
        qs::Rigidbody* body;
        glm::vec3 position, velocity;
    };
    std::vector<Launch> launches;
    for (int i = 0; i < n; ++i) {
        // Rows of 50, four cells apart, so 200 projectiles fill four rows.
        int x = (i % 50) * 4 - 100, z = (i / 50) * 4 - 100;
        auto& go = rt.scenes().Active().CreateObject("projectile");
        go.AddComponent<qs::SphereCollider>().radius = 0.1f;
        auto& body = go.AddComponent<qs::Rigidbody>();
        // In one 0.02 s step a projectile covers 1.2 units sideways and 0.8 down, several times
        // its 0.2 diameter, so checking only the end position could skip over a surface.
        body.collisionDetectionMode = qs::CollisionDetectionMode::ContinuousDynamic;
        body.useGravity = false;
        float a = static_cast<float>(i) * 0.7f;
        launches.push_back({&body, {x + 0.5f, terrain.Ground(x, z) + 1.0f, z + 0.5f}, {60 * std::cos(a), -40, 60 * std::sin(a)}});
    }
    for (auto _ : state) {
        // This reset is inside the timed loop, so its cost counts towards the reported step time.
        // Waking matters because a projectile may have fallen asleep after an earlier step.
        for (const Launch& l : launches) {
            l.body->transform().SetPosition(l.position);
            l.body->velocity = l.velocity;
            l.body->WakeUp();
        }
        world.Step(0.02f);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StepFastProjectiles)->Arg(200);

void BM_Raycast50Units(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), true);
    auto& world = qs::PhysicsWorld::Of(*scene.rt);
    int i = 0;
    long hits = 0;
    for (auto _ : state) {
        // Each ray turns 0.37 radians further than the last, sweeping around one fixed origin.
        float a = static_cast<float>(i++) * 0.37f;
        qs::RaycastHit hit;
        // The slope takes a ray about 5 units down over its length, from 14 to about 9, so it may
        // strike rising ground or pass over lower ground; hit_share reports the mix.
        hits += world.Raycast({0.5f, 14, 0.5f}, {std::cos(a), -0.1f, std::sin(a)}, 50, hit);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Raycast50Units)->Arg(1000);

}  // namespace
