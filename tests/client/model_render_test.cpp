// Box models drawn offscreen: materials colour them, shadows-only renderers stay unseen, bones
// carry their boxes, and the poser's rules move the limbs players expect to move.
#include "client/models/bone_poser.h"
#include "client/gl/image.h"
#include "client/models/model_renderer.h"
#include "client/terrain/terrain_renderer.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/render/renderer.h"
#include "game/objects/network_item.h"
#include "gl_scene.h"
#include "support/runtime_fixture.h"

#include <GL/glew.h>
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

namespace qs::client {
namespace {

constexpr int W = 160, H = 120;

std::shared_ptr<const BoxModel> OneBoxOnABone() {
    auto m = std::make_shared<BoxModel>();
    m->bones.push_back({"Arm", -1, {0, 0, 0}, {0, 0, 0}});
    m->boxes.push_back({0, {0, 0, 0}, {1, 1, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, 0});
    return m;
}

class ModelRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = test::OpenTestWindow(rt->log(), W, H);
        if (!window) GTEST_SKIP() << "no OpenGL context can be made on this machine";
        models = std::make_unique<ModelRenderer>(rt->log(), rt->assetsDir());
        ASSERT_TRUE(models->Init());
        camera.position = {0, 0, -5};
        camera.aspect = static_cast<float>(W) / H;
    }
    Renderer& Add(glm::vec3 at, Color color) {
        GameObject& o = rt->scenes().Active().CreateObject("Box");
        o.transform().SetPosition(at);
        auto& r = o.AddComponent<Renderer>();
        r.model = OneBoxOnABone();
        r.BuildBones();
        auto material = std::make_shared<Material>();
        material->color = color;
        r.sharedMaterials.push_back(material);
        return r;
    }
    Image Draw() {
        rt.Step();
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        stats.Clear();
        models->Draw(*rt, camera, SceneLight::For(Daylight::At(12), 1000, true, false), 1.0f / 60, stats);
        glReadBuffer(GL_BACK);
        return Image::ReadFramebuffer(W, H);
    }
    static glm::ivec3 Centre(const Image& img) {
        const std::size_t i = (static_cast<std::size_t>(H / 2) * W + W / 2) * 4;
        return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2]};
    }

    // Order matters: members are built from the top and destroyed from the bottom. The driver
    // guard runs its leak check before the runtime exists and outlives everything below it, and
    // models goes before window, so the renderer is torn down while its context still exists.
    test::DriverAllocations driver;
    qs::test::TestRuntime rt;
    std::unique_ptr<Window> window;
    std::unique_ptr<ModelRenderer> models;
    ViewCamera camera;
    RenderStats stats;
};

TEST_F(ModelRenderTest, MaterialsColourTheBoxesAndShadowsOnlyRenderersStayHidden) {
    Renderer& r = Add({0, 0, 0}, {1, 0, 0, 1});
    glm::ivec3 c = Centre(Draw());
    EXPECT_GT(c.r, 100);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(stats.drawCalls, 1);
    r.shadowCastingMode = ShadowCastingMode::ShadowsOnly;  // e.g. the local player's own body
    // Draw has to run before the counter is read. Black alone could also be an unlit box; zero
    // draw calls shows that nothing was submitted.
    EXPECT_EQ(Centre(Draw()), glm::ivec3(0, 0, 0));
    EXPECT_EQ(stats.drawCalls, 0);
}

TEST_F(ModelRenderTest, BoxesFollowTheirBone) {
    Renderer& r = Add({0, 0, 0}, {0, 1, 0, 1});
    EXPECT_GT(Centre(Draw()).g, 100);
    // Three units sideways takes the box, one unit wide, clear of the centre pixel.
    r.transform().FindDeep("Arm")->SetPosition({3, 0, 0});  // the bone moves, the object stays
    EXPECT_EQ(Centre(Draw()), glm::ivec3(0, 0, 0));
}

TEST_F(ModelRenderTest, ADroppedBlockShowsItsVoxelIcon) {
    // Set on the renderer the way a dropped block item names its icon.
    Renderer& r = Add({0, 0, 0}, {1, 1, 1, 1});
    r.material().mainTexture = game::NetworkItem::IconTexture("sand");
    const glm::ivec3 c = Centre(Draw());
    EXPECT_FALSE(rt.log.Contains("not found")) << "the icon is a texture the client has";
    EXPECT_NE(c, glm::ivec3(0, 0, 0));
    EXPECT_GT(c.r, c.b) << "sand is yellowish, not the untextured white";
}

TEST_F(ModelRenderTest, BurstsBecomeParticlesThatFadeAway) {
    ParticleBurst burst;
    burst.position = {0, 0, 0};
    burst.count = 20;
    RenderEffects::Of(*rt).SetCollecting(true);
    RenderEffects::Of(*rt).EmitBurst(burst);
    // This picture turns the waiting burst into its 20 particles; no burst follows, so the later
    // ones can only age them.
    Draw();
    EXPECT_EQ(models->particleCount(), 20u);
    for (int i = 0; i < 90; ++i) Draw();  // a second and a half
    EXPECT_EQ(models->particleCount(), 0u);
}

TEST(BonePoser, LimbsSwingWithSpeedAndTheBodyFallsOnDeath) {
    BonePoser::Inputs still, walking;
    walking.speed = 4;
    // 1.57 is about half of pi, where a sine peaks, so the limbs should be near their widest
    // swing.
    walking.phase = 1.57f;
    EXPECT_EQ(BonePoser::Offset("Biped L Thigh", still), glm::vec3(0));
    EXPECT_GT(BonePoser::Offset("Biped L Thigh", walking).x, 30);
    EXPECT_LT(BonePoser::Offset("Biped R Thigh", walking).x, -30);  // the legs move opposite
    EXPECT_LT(BonePoser::Offset("Biped L UpperArm", walking).x, 0);  // the arm against its leg
    EXPECT_GT(BonePoser::Offset("Leg FL", walking).x, 30);
    BonePoser::Inputs attacking;
    attacking.attack = 0.7f;
    EXPECT_LT(BonePoser::Offset("Biped R UpperArm", attacking).x, -50);
    EXPECT_EQ(BonePoser::Offset("Biped L UpperArm", attacking), glm::vec3(0));
    BonePoser::Inputs dead;
    dead.death = 1;
    EXPECT_FLOAT_EQ(BonePoser::Offset("Biped Pelvis", dead).z, 90);
    BonePoser::Inputs swimming;
    swimming.swimming = true;
    EXPECT_FLOAT_EQ(BonePoser::Offset("Body", swimming).x, 70);
}

// Each frame follows the drawing order: the game sets its turns, Pose adds the offsets, the drawn
// rotations are read, and Restore puts the game's rotations back.
TEST(BonePoser, ThePoseIsLaidOverTheGamesOwnTurnsForDrawingAndTakenOffAfter) {
    qs::test::TestRuntime rt;
    GameObject& o = rt->scenes().Active().CreateObject("Player");
    auto& r = o.AddComponent<Renderer>();
    auto model = std::make_shared<BoxModel>();
    model->bones.push_back({"Biped Spine1", -1, {0, 1, 0}, {0, 0, 0}});
    model->bones.push_back({"Biped L Thigh", -1, {-0.1f, 0.9f, 0}, {0, 0, 0}});
    r.model = model;
    r.BuildBones();
    // As on another player's copy: the animator has "Speed" but its owner's value never arrives.
    std::string error;
    auto controller = AnimatorController::FromJson(nlohmann::json::parse(R"({"name": "P", "parameters": [{"name": "Speed", "type": "float"}],
        "layers": [{"name": "Base", "states": [{"name": "Idle", "length": 1, "loop": true}]}]})"), error);
    ASSERT_NE(controller, nullptr) << error;
    o.AddComponent<Animator>().SetController(controller);
    Transform& spine = *o.transform().FindDeep("Biped Spine1");
    Transform& thigh = *o.transform().FindDeep("Biped L Thigh");
    // One poser serves all frames. The animator's Speed stays at its default, so the swing has to
    // come from how far the object moved between calls.
    BonePoser poser;
    // The dot of two unit quaternions is the cosine of half the angle between them, and abs is
    // needed because q and -q are the same turn. So 0.98 means about 23 degrees and 0.9999 about
    // 1.6.
    float widestSwing = 1;  // |dot| with the rest rotation; smaller is wider
    for (int frame = 0; frame < 30; ++frame) {
        spine.SetLocalEulerAngles({-30, 0, 0});  // the game: the player looks up
        const glm::quat looking = spine.localRotation();
        o.transform().SetPosition({0, 0, frame * 0.1f});  // walking, 6 m/s
        poser.Pose(r, 1.0f / 60);
        EXPECT_GT(std::abs(glm::dot(spine.localRotation(), looking)), 0.9999f) << "drawn looking up, frame " << frame;
        // Copied before Restore, which sets the thigh back to rest.
        const glm::quat swung = thigh.localRotation();
        poser.Restore(r);
        EXPECT_GT(std::abs(glm::dot(spine.localRotation(), looking)), 0.99999f) << "the game's turn is untouched";
        EXPECT_GT(std::abs(glm::dot(thigh.localRotation(), glm::quat(1, 0, 0, 0))), 0.99999f) << "the swing is only drawn";
        widestSwing = std::min(widestSwing, std::abs(glm::dot(swung, glm::quat(1, 0, 0, 0))));
    }
    EXPECT_LT(widestSwing, 0.98f) << "while it is drawn the leg swings";
}

}  // namespace
}  // namespace qs::client
