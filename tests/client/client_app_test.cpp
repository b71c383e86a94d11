// The whole client on the world viewer, in a hidden window: the island gets meshed and drawn, a
// block placed through the voxel world shows in the very next frame, and an edit re-meshes only
// the chunks that read the changed cell; Escape gives the pointer back and a click takes it.
#include "client/client_app.h"
#include "client/viewer/viewer_parade.h"
#include "client/viewer/world_viewer.h"
#include "engine/render/camera.h"
#include "gl_scene.h"
#include "support/runtime_fixture.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/voxel_world.h"

#include <SDL2/SDL.h>

#include <cmath>

#include <gtest/gtest.h>

namespace qs::client {
namespace {

class ClientAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        WorldViewerSettings viewer;
        viewer.viewDistance = 3;
        RegisterWorldViewer(*rt, viewer);
        ClientSettings settings;
        settings.window.width = 320;
        settings.window.height = 180;
        settings.window.hidden = true;
        settings.window.vsync = false;
        settings.terrain.viewDistance = 3;
        settings.fixedTimestep = true;
        app = std::make_unique<ClientApp>(*rt, settings);
        if (!app->Open()) GTEST_SKIP() << "no OpenGL context can be made on this machine";
        rt->scenes().LoadScene(VIEW_WORLD_SCENE);
        int settled = 0;
        for (int frame = 0; frame < 1200 && settled < 5; ++frame) {
            ASSERT_TRUE(app->Frame(1.0 / 60));
            world = voxel::VoxelWorld::Instance(*rt);
            const bool done = world && world->isInitialized() && world->pendingGenerations() == 0 && app->terrain() &&
                              app->terrain()->jobsInFlight() == 0;
            settled = done ? settled + 1 : 0;
        }
        ASSERT_EQ(settled, 5) << "the world around the eye never finished loading";
        // The line-up's musket fires now and then; its smoke is not what these tests count.
        for (ViewerParade* parade : rt->scenes().FindObjectsOfType<ViewerParade>()) parade->fireInterval = 0;
        ASSERT_GT(app->terrain()->meshCount(), 0u);
        eye = Camera::Main(*rt);
        ASSERT_NE(eye, nullptr);
    }
    void TearDown() override { app.reset(); }

    test::DriverAllocations driver;
    qs::test::TestRuntime rt;
    std::unique_ptr<ClientApp> app;
    // Borrowed from the loaded scene, not owned by the fixture.
    voxel::VoxelWorld* world = nullptr;
    Camera* eye = nullptr;
};

TEST_F(ClientAppTest, ABlockPlacedInTheWorldShowsInTheNextFrame) {
    voxel::Chunk* here = world->GetChunkAt(glm::dvec3(eye->transform().position()));
    ASSERT_NE(here, nullptr);
    EXPECT_TRUE(world->IsChunkRendered(*here));

    const Image before = app->Capture();
    // A wall of stone two metres ahead of the eye, through the world's own edit path.
    const glm::vec3 ahead = eye->transform().position() + eye->transform().forward() * 2.0f;
    const glm::vec3 right = eye->transform().right();
    const voxel::VoxelDefinition* stone = world->content().Voxel("Stone");
    ASSERT_NE(stone, nullptr);
    voxel::PlaceOptions quiet;
    quiet.playSound = false;
    // Seven blocks wide along the eye's right and five high, centred on the point ahead, so the
    // wall fills much of the view.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            world->PlaceVoxel(glm::dvec3(ahead + right * static_cast<float>(dx) + glm::vec3(0, dy, 0)), stone, quiet);
    // Exactly one frame, with no waiting for jobs: the edit has to be visible at once.
    ASSERT_TRUE(app->Frame(1.0 / 60));
    const Image after = app->Capture();
    EXPECT_GT(CompareImages(before, after, 48).fractionOver, 0.3) << "the wall is not in the picture";
}

TEST_F(ClientAppTest, AHitBlockShowsCracksAndChipsAndABrokenOneFliesApart) {
    const glm::vec3 eyeAt = eye->transform().position(), forward = eye->transform().forward();
    const voxel::VoxelDefinition* stone = world->content().Voxel("Stone");
    ASSERT_NE(stone, nullptr);
    ASSERT_GE(stone->resistancePoints, 4);
    voxel::PlaceOptions quiet;
    quiet.playSound = false;
    // One block filling much of the view, a metre and a half ahead.
    world->PlaceVoxel(glm::dvec3(eyeAt + forward * 1.5f), stone, quiet);
    ASSERT_TRUE(app->Frame(1.0 / 60));
    voxel::VoxelHitInfo hit;
    ASSERT_TRUE(world->RayCast(glm::dvec3(eyeAt), forward, 4, hit));
    ASSERT_EQ(hit.voxel, stone);
    const Image whole = app->Capture();

    ASSERT_FALSE(world->DamageVoxel(hit, stone->resistancePoints / 2, voxel::EditEffects{.particles = false, .sound = false}));
    ASSERT_TRUE(app->Frame(1.0 / 60));
    EXPECT_GT(CompareImages(whole, app->Capture(), 24).fractionOver, 0.02) << "no cracks on the damaged block";
    EXPECT_EQ(app->particleCount(), 0u);

    ASSERT_TRUE(world->RayCast(glm::dvec3(eyeAt), forward, 4, hit));
    ASSERT_FALSE(world->DamageVoxel(hit, 1, voxel::EditEffects{.sound = false}));
    ASSERT_TRUE(app->Frame(1.0 / 60));
    const std::size_t chips = app->particleCount();
    EXPECT_GT(chips, 0u) << "a hit throws chips";
    ASSERT_TRUE(world->RayCast(glm::dvec3(eyeAt), forward, 4, hit));
    ASSERT_TRUE(world->DamageVoxel(hit, stone->resistancePoints, voxel::EditEffects{.sound = false}));
    ASSERT_TRUE(app->Frame(1.0 / 60));
    EXPECT_GT(app->particleCount(), chips) << "a break throws more";
    for (int i = 0; i < 120; ++i) ASSERT_TRUE(app->Frame(1.0 / 60));
    EXPECT_EQ(app->particleCount(), 0u) << "and they are gone after a second or two";
}

TEST_F(ClientAppTest, AnEditOnAChunkFaceRemeshesTheChunkAndOnlyTheNeighbourAcrossIt) {
    // The chunk under the eye, and a cell in the middle of its +x face.
    const voxel::Chunk* here = world->GetChunkAt(glm::dvec3(eye->transform().position()));
    ASSERT_NE(here, nullptr);
    const voxel::ChunkCoord c = here->coord();
    const TerrainRenderer& terrain = *app->terrain();
    std::vector<voxel::ChunkCoord> watched{c};
    // Neighbours above or below the world's height range are left out, as the check below demands
    // a mesh for every watched chunk.
    for (const voxel::ChunkCoord n : voxel::FaceNeighbours(c))
        if (n.y >= world->world().minChunkY && n.y <= world->world().maxChunkY) watched.push_back(n);
    std::vector<std::uint32_t> before;
    for (const voxel::ChunkCoord w : watched) {
        ASSERT_TRUE(terrain.meshVersion(w)) << "chunk " << w.x << "," << w.y << "," << w.z << " is not shown";
        before.push_back(*terrain.meshVersion(w));
    }
    // Direction 0 is the +x side, matching the cell at x = 15 that is edited below.
    const voxel::ChunkCoord across = voxel::FaceNeighbour(c, 0);

    voxel::PlaceOptions quiet;
    quiet.playSound = false;
    // The centre of cell (15, 7, 7): on the +x face but far from its edges, so no other neighbour
    // borders it. For a chunk at x = 2 the position is 2 * 16 + 15.5 = 47.5.
    ASSERT_TRUE(world->PlaceVoxel({c.x * 16 + 15.5, c.y * 16 + 7.5, c.z * 16 + 7.5}, world->content().Voxel("Stone"), quiet));
    ASSERT_TRUE(app->Frame(1.0 / 60));
    for (std::size_t i = 0; i < watched.size(); ++i) {
        const voxel::ChunkCoord w = watched[i];
        const bool remeshed = w == c || w == across;
        // The version must rise by exactly one, so meshing the same chunk twice fails as well as
        // not meshing it.
        EXPECT_EQ(terrain.meshVersion(w), before[i] + (remeshed ? 1u : 0u)) << w.x << "," << w.y << "," << w.z;
    }
}

// The player's view turns with real mouse motion only while the window holds the pointer.
TEST_F(ClientAppTest, EscapeGivesThePointerBackAndAClickTakesItAgain) {
    auto* body = rt->scenes().FindObjectOfType<voxel::FirstPersonController>();
    ASSERT_NE(body, nullptr);
    // Checked first because a controller that is not running would not turn either, and the zero
    // expected after Escape would prove nothing.
    ASSERT_TRUE(body->isActiveAndEnabled()) << "the ground under the viewer is loaded";
    const Uint32 window = SDL_GetWindowID(app->window().sdl());
    auto push = [&](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); };
    auto key = [&](SDL_Scancode code) {
        // Press and release get a frame each, so the game sees the key down before it comes up.
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.windowID = window;
            e.key.keysym.scancode = code;
            push(e);
            ASSERT_TRUE(app->Frame(1.0 / 60));
        }
    };
    auto click = [&] {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = window;
            e.button.button = SDL_BUTTON_LEFT;
            // The middle of the 320 by 180 window.
            e.button.x = 160;
            e.button.y = 90;
            push(e);
            ASSERT_TRUE(app->Frame(1.0 / 60));
        }
    };
    // How far (degrees) one sideways mouse motion turns the view.
    auto turn = [&] {
        const float before = body->transform().eulerAngles().y;
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window;
        e.motion.xrel = 20;
        push(e);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda
        // returns a float.
        EXPECT_TRUE(app->Frame(1.0 / 60));
        // The remainder handles the wrap at 360: going from 359 to 1 gives -358, which becomes 2
        // degrees.
        return std::abs(std::remainder(body->transform().eulerAngles().y - before, 360.0f));
    };

    // The pointer is already held after loading, without a click.
    EXPECT_TRUE(app->window().pointerLocked());
    EXPECT_GT(turn(), 1.0f);
    key(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(app->window().pointerLocked());
    EXPECT_FALSE(body->crosshairVisible());
    // Exactly zero, since the motion has to be ignored and not merely reduced.
    EXPECT_EQ(turn(), 0.0f) << "mouse motion still turns the view after Escape";
    click();
    EXPECT_TRUE(app->window().pointerLocked());
    EXPECT_GT(turn(), 1.0f);
}

}  // namespace
}  // namespace qs::client
