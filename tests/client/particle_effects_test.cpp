// Effects without a window: debris falls and comes to rest on the ground, an explosion lights its
// surroundings for a moment and shakes a camera near it, not one far away, and a dead body comes
// down onto the ground, or sinks through water.
#include "client/gl/scene_light.h"
#include "client/models/bone_poser.h"
#include "client/models/model_world.h"
#include "client/models/particle_renderer.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/render/renderer.h"
#include "support/runtime_fixture.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace qs::client {
namespace {

// Solid ground under y = 0, water between 0 and `waterTop`.
struct Ground : IModelWorld {
    float waterTop = 0;
    LightLevels LightAt(const glm::vec3&) const override { return {}; }
    bool IsSolidAt(const glm::vec3& p) const override { return p.y < 0; }
    bool IsWaterAt(const glm::vec3& p) const override { return p.y >= 0 && p.y < waterTop; }
};

TEST(ParticleEffects, DebrisFallsAndComesToRestOnTheGround) {
    qs::test::TestRuntime rt;
    ParticleRenderer particles;
    Ground ground;
    ParticleBurst blast;
    blast.position = {0, 0.5f, 0};
    blast.style = ParticleRenderer::EXPLOSION;
    blast.strength = 4;
    particles.Add(blast);
    ASSERT_GT(particles.count(), 50u);
    for (int i = 0; i < 90; ++i) particles.Simulate(*rt, 1.0f / 60, &ground);
    std::vector<BoxInstance> solid, smoke;
    particles.Collect(solid, smoke);
    ASSERT_FALSE(solid.empty()) << "debris still lies about after a second and a half";
    for (const BoxInstance& box : solid) EXPECT_GE(box.model[3].y, -0.05f) << "nothing falls through the ground";
    EXPECT_FALSE(smoke.empty()) << "the smoke still rises";
    for (const BoxInstance& s : smoke) EXPECT_GT(s.model[3].y, blast.position.y) << "and none of it sinks";
}

TEST(ParticleEffects, AnExplosionFlashesAndShakesANearCameraForAMoment) {
    qs::test::TestRuntime rt;
    ParticleRenderer particles;
    ParticleBurst blast;
    blast.position = {10, 0, 0};
    blast.style = ParticleRenderer::EXPLOSION;
    blast.strength = 5;
    particles.Add(blast);
    particles.Simulate(*rt, 1.0f / 60);
    SceneLight light;
    particles.AddFlashes(light);
    ASSERT_EQ(light.flashCount, 1);
    EXPECT_GT(light.flashes[0].color.r, 1.0f);
    const ParticleRenderer::Shake near = particles.ShakeAt({12, 1, 0});
    EXPECT_GT(glm::length(near.offset) + glm::length(near.degrees), 0.0f);
    const ParticleRenderer::Shake far = particles.ShakeAt({100, 1, 0});
    EXPECT_EQ(glm::length(far.offset) + glm::length(far.degrees), 0.0f);
    for (int i = 0; i < 60; ++i) particles.Simulate(*rt, 1.0f / 60);
    SceneLight later;
    particles.AddFlashes(later);
    EXPECT_EQ(later.flashCount, 0);
    EXPECT_EQ(glm::length(particles.ShakeAt({12, 1, 0}).offset), 0.0f);
}

TEST(ParticleEffects, ADeadBodyComesDownOntoTheGroundOrSinksSlowlyThroughWater) {
    qs::test::TestRuntime rt;
    GameObject& o = rt->scenes().Active().CreateObject("Body");
    auto& r = o.AddComponent<Renderer>();
    r.model = std::make_shared<BoxModel>();
    std::string error;
    auto controller = AnimatorController::Load(rt->assetsDir() + "/game/player_animator.json", error);
    ASSERT_NE(controller, nullptr) << error;
    auto& animator = o.AddComponent<Animator>();
    animator.SetController(controller);
    BonePoser poser;
    const float dt = 1.0f / 60;
    rt.Step();
    poser.Pose(r, dt);
    EXPECT_EQ(poser.Settle(r, 2.0f, false, dt), 0.0f) << "alive, it stands where it is";

    animator.SetTrigger("Death");
    rt.Step();
    poser.Pose(r, dt);
    ASSERT_GE(poser.DeathOf(r), 0.0f);
    float drop = 0;
    int frames = 0;
    for (; frames < 120 && drop < 2.0f; ++frames) drop = poser.Settle(r, 2.0f, false, dt);
    EXPECT_FLOAT_EQ(drop, 2.0f) << "on the ground, never below it";
    EXPECT_LT(frames, 40) << "two metres fall in well under a second";
    EXPECT_FLOAT_EQ(poser.Settle(r, 1.5f, false, dt), 1.5f) << "a block placed under it lifts it";

    // Through water it sinks at its own slow pace.
    BonePoser sinking;
    sinking.Pose(r, dt);
    for (int i = 0; i < 60; ++i) drop = sinking.Settle(r, 5.0f, true, dt);
    EXPECT_NEAR(drop, BonePoser::SINK_SPEED, 0.05f) << "a second's sinking";
}

}  // namespace
}  // namespace qs::client
