// What a player sees, drawn offscreen and compared with reference pictures: the own arm holding a
// sword and a drawn bow, water from above and from below, a cave lit by a torch at night, the
// outline of a block in reach and none beyond, a name tag over another player, a dead body
// lying on the ground, and the ground lit by an explosion's flash. Each picture is also checked for the one thing it must show, so a wrong
// reference cannot hide a fault.
#include "picture_rig.h"

#include "client/models/particle_renderer.h"
#include "client/scene_view.h"
#include "engine/render/render_effects.h"
#include "voxel/player/first_person_controller.h"

namespace qs::client {
namespace {

using test::PictureRig;

double Brightness(const Image& img, int x0, int y0, int x1, int y1) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * img.width + x) * 4;
            sum += img.rgba[i] + img.rgba[i + 1] + img.rgba[i + 2];
            ++n;
        }
    return n ? sum / (3.0 * n) : 0;
}

// Share of pixels in the rectangle that differ by more than `threshold` between two pictures.
double Changed(const Image& a, const Image& b, int x0, int y0, int x1, int y1, int threshold = 40) {
    int changed = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            const std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 4;
            int worst = 0;
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
            changed += worst > threshold;
        }
    return n ? static_cast<double>(changed) / n : 0;
}

class ScenePictures : public ::testing::Test {
protected:
    void SetUp() override {
        if (!rig.opened) GTEST_SKIP() << "no OpenGL context can be made on this machine";
    }
    PictureRig rig;
};

TEST_F(ScenePictures, TheOwnArmHoldsTheSwordInFrontOfTheEye) {
    GameObject& me = rig.Body({0.5f, PictureRig::GROUND, 0.5f}, 0);
    rig.EyeIn(me, 10);
    ASSERT_TRUE(rig.Settle());
    const Image empty = rig.Shot();
    rig.Hold(me, "SwordCurved");
    me.GetComponent<Animator>()->SetInteger("Weapon", 1);
    for (int i = 0; i < 20; ++i) rig.Frame();  // the item rises into view
    const Image sword = rig.Shot();
    PictureRig::ExpectLooksLike(sword, "arm_sword");
    // The lower right, where the hand is, shows the blade; the body itself never shows.
    EXPECT_GT(Changed(empty, sword, PictureRig::W / 2, 0, PictureRig::W, PictureRig::H), 0.02);
    EXPECT_EQ(rig.app->lastView().ownBody, &me.transform());
}

TEST_F(ScenePictures, TheBowIsHeldDrawnWithAnArrowOnTheString) {
    GameObject& me = rig.Body({0.5f, PictureRig::GROUND, 0.5f}, 0);
    rig.EyeIn(me, 5);
    rig.Hold(me, "Bow");
    me.GetComponent<Animator>()->SetInteger("Weapon", 4);
    ASSERT_TRUE(rig.Settle());
    for (int i = 0; i < 20; ++i) rig.Frame();
    const Image drawn = rig.Shot();
    PictureRig::ExpectLooksLike(drawn, "arm_bow");
    // A shot lets the string go and takes the arrow off it.
    me.GetComponent<Animator>()->SetTrigger("Attack");
    for (int i = 0; i < 4; ++i) rig.Frame();
    EXPECT_GT(Changed(drawn, rig.Shot(), 0, PictureRig::H / 3, PictureRig::W, PictureRig::H), 0.01);
}

// A pool four deep with sand at the bottom, in the grass.
void DigPool(PictureRig& rig) {
    rig.Fill({-4, 15, 2}, {4, 15, 10}, "Sand");
    rig.Fill({-4, 16, 2}, {4, 19, 10}, "Water");
    rig.Put(-4, 19, 2, "Sand");  // a bit of shore
}

TEST_F(ScenePictures, WaterFromAboveIsClearAtTheShoreAndDeepBlueGreenInTheMiddle) {
    DigPool(rig);
    rig.Look({0.5f, 23.5f, -1.5f}, 0, 40);
    ASSERT_TRUE(rig.Settle());
    const Image shot = rig.Shot();
    PictureRig::ExpectLooksLike(shot, "water_above");
    // Below the crosshair is the pool: more blue and green than red, not pale like ice.
    const std::size_t i = (static_cast<std::size_t>(PictureRig::H / 2 - 12) * PictureRig::W + PictureRig::W / 2 + 20) * 4;
    EXPECT_GT(shot.rgba[i + 2], shot.rgba[i] + 30);
    EXPECT_LT(shot.rgba[i] + shot.rgba[i + 1] + shot.rgba[i + 2], 3 * 200);
}

TEST_F(ScenePictures, UnderWaterTheViewIsTintedAndFogged) {
    DigPool(rig);
    rig.Look({0.5f, 17.5f, 4.5f}, 0, -20);
    ASSERT_TRUE(rig.Settle());
    const Image shot = rig.Shot();
    PictureRig::ExpectLooksLike(shot, "water_below");
    EXPECT_TRUE(rig.app->lastView().light.underwater);
    EXPECT_GT(rig.app->lastView().overlay.tint.a, 0);
    EXPECT_LT(rig.app->lastView().light.fogEnd, 30.0f) << "a short fog";
}

TEST_F(ScenePictures, ATorchLightsACaveAtNight) {
    rig.world->timeOfDay = 0;
    rig.Fill({-3, 10, 2}, {3, 13, 8}, nullptr);  // a room in the rock, closed above
    ASSERT_TRUE(rig.Settle());
    rig.Look({0.5f, 11.6f, 2.5f}, 0, 10);
    const Image dark = rig.Shot();
    rig.Put(1, 10, 6, "Torch");
    ASSERT_TRUE(rig.Settle());
    const Image lit = rig.Shot();
    PictureRig::ExpectLooksLike(lit, "cave_torch");
    EXPECT_LT(Brightness(dark, 0, 0, PictureRig::W, PictureRig::H), 8) << "no light reaches the cave";
    EXPECT_GT(Brightness(lit, 0, 0, PictureRig::W, PictureRig::H), Brightness(dark, 0, 0, PictureRig::W, PictureRig::H) + 15);
}

// The flash lights the terrain by its own shader variant, chosen only while a flash is on.
TEST_F(ScenePictures, AnExplosionBehindTheEyeLightsTheGroundInFrontOfIt) {
    rig.world->timeOfDay = 0;
    rig.Look({0.5f, PictureRig::GROUND + 1.6f, 0.5f}, 0, 40);
    ASSERT_TRUE(rig.Settle());
    const Image dark = rig.Shot();
    ParticleBurst blast;
    blast.position = {0.5f, PictureRig::GROUND + 1.0f, -1.5f};  // out of view: only its light is seen
    blast.style = ParticleRenderer::EXPLOSION;
    blast.strength = 6;
    RenderEffects::Of(*rig.rt).EmitBurst(blast);
    rig.Frame();  // the burst is taken up in this frame's draw; its light is on from the next one
    const Image lit = rig.Shot();
    ASSERT_GT(rig.app->lastView().light.flashCount, 0);
    const int y0 = PictureRig::H / 2;  // the ground nearest the blast
    EXPECT_GT(Brightness(lit, 0, y0, PictureRig::W, PictureRig::H), Brightness(dark, 0, y0, PictureRig::W, PictureRig::H) + 20);
}

TEST_F(ScenePictures, TheBlockAimedAtIsOutlinedOnlyWithinReach) {
    struct Case {
        const char* name;
        float distance;  // metres from the eye to the block's face
        bool outlined;
    };
    for (const Case c : {Case{"outline_in_reach", 1.5f, true}, Case{"outline_out_of_reach", 5.5f, false}}) {
        PictureRig& r = rig;
        const int z = static_cast<int>(std::lround(c.distance)) + 1;
        r.Put(0, PictureRig::GROUND, z, "Brick");
        r.Look({0.5f, PictureRig::GROUND + 0.5f, 0.5f}, 0, 0);
        ASSERT_TRUE(r.Settle()) << c.name;
        r.player->inventory.hitRange = 3;  // a blow's reach with nothing in hand
        r.world->UpdateCrosshair({0.5, PictureRig::GROUND + 0.5, 0.5}, {0, 0, 1}, 30);
        ASSERT_TRUE(r.world->crosshairHit.isOnBlock()) << c.name;
        const Image shot = r.Shot();
        EXPECT_EQ(!r.app->lastView().outline.empty(), c.outlined) << c.name;
        PictureRig::ExpectLooksLike(shot, c.name);
        r.Put(0, PictureRig::GROUND, z, nullptr);
        r.Settle();
    }
}

TEST_F(ScenePictures, AnotherPlayersNameShowsOverTheHeadUnlessTerrainIsInTheWay) {
    GameObject& other = rig.Body({0.5f, PictureRig::GROUND, 6.5f}, 180);
    other.AddComponent<test::PicturePlayer>().name = "Anne";
    rig.Look({0.5f, PictureRig::GROUND + 1.6f, 0.5f}, 0, 0);
    ASSERT_TRUE(rig.Settle());
    const Image shot = rig.Shot();
    PictureRig::ExpectLooksLike(shot, "name_tag");
    ASSERT_EQ(rig.app->lastView().overlay.labels.size(), 1u);
    EXPECT_EQ(rig.app->lastView().overlay.labels[0].text, "Anne");
    rig.Fill({-2, PictureRig::GROUND, 3}, {2, PictureRig::GROUND + 4, 3}, "Stone");  // a wall between
    ASSERT_TRUE(rig.Settle());
    rig.Frame();
    EXPECT_TRUE(rig.app->lastView().overlay.labels.empty()) << "no name through the wall";
    rig.Fill({-2, PictureRig::GROUND, 3}, {2, PictureRig::GROUND + 4, 3}, nullptr);
    other.transform().SetPosition({0.5f, PictureRig::GROUND, 0.5f + SceneView::NAME_TAG_DISTANCE + 2});
    ASSERT_TRUE(rig.Settle());
    rig.Frame();
    EXPECT_TRUE(rig.app->lastView().overlay.labels.empty()) << "too far away";
}

TEST_F(ScenePictures, ADeadBodyLiesOnTheGround) {
    // Killed while in the air, a metre above the grass: it falls and lies on the ground.
    GameObject& body = rig.Body({0.5f, PictureRig::GROUND + 1.0f, 4.5f}, 90);
    rig.Look({-2.5f, PictureRig::GROUND + 2.2f, 1.5f}, 45, 25);
    ASSERT_TRUE(rig.Settle());
    body.GetComponent<Animator>()->SetTrigger("Death");
    for (int i = 0; i < 150; ++i) rig.Frame();  // two and a half seconds
    const Image shot = rig.Shot();
    PictureRig::ExpectLooksLike(shot, "body_on_ground");
}

TEST_F(ScenePictures, TheEyeOfADeadPlayerLeavesItsBodyAndLooksAtIt) {
    GameObject& me = rig.Body({0.5f, PictureRig::GROUND, 0.5f}, 0);
    auto& life = me.AddComponent<test::PicturePlayer>();
    rig.EyeIn(me);
    ASSERT_TRUE(rig.Settle());
    life.alive = false;
    me.GetComponent<Animator>()->SetTrigger("Death");
    for (int i = 0; i < 120; ++i) rig.Frame();
    const FrameView& view = rig.app->lastView();
    EXPECT_EQ(view.ownBody, nullptr) << "the own body is drawn once dead";
    EXPECT_EQ(view.viewModel, nullptr);
    const glm::vec3 eye = view.camera.position;
    EXPECT_GT(glm::length(eye - me.transform().position()), 2.0f) << "the eye is outside the body";
    EXPECT_FALSE(rig.app->lastView().light.underwater);
    EXPECT_LT(glm::dot(view.camera.forward(), glm::vec3(0, 1, 0)), -0.3f) << "looking down at it";
}

}  // namespace
}  // namespace qs::client
