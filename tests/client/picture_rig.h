// The whole client drawing a small scene made for a picture: a level island (grass over dirt over
// stone) that tests dig and build in, an eye placed by the test, bodies of the game's own models
// with the player's animator, and the frame captured once every chunk is lit and meshed. The
// picture is compared with a checked-in reference (QS_WRITE_REFERENCE=1 writes them anew).
#pragma once

#include "client/client_app.h"
#include "client/gl/image.h"
#include "client/models/model_library.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "game/world/living_entity.h"
#include "gl_scene.h"
#include "support/runtime_fixture.h"
#include "support/voxel_world_fixture.h"
#include "voxel/voxel_player.h"
#include "voxel/voxel_world.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace qs::client::test {

// A player as the world sees one, with a name and a life: enough for a name tag or a dead body.
class PicturePlayer : public Component, public game::IPlayer {
public:
    std::string name = "Player";
    bool alive = true;
    void ReceiveDamage(game::ILivingEntity*, int) override {}
    bool isAlive() const override { return alive; }
    float GetHealthPercentage() const override { return alive ? 1.0f : 0.0f; }
    Transform& GetTransform() override { return transform(); }
    void IncreaseScore(int) override {}
    void Disengage(game::ILivingEntity*) override {}
    std::string GetScreenName() const override { return name; }
    int GetScoreByHit() const override { return 0; }
    int GetScoreByKill() const override { return 0; }
    void SetScreenName(const std::string& n) override { name = n; }
    int GetScore() const override { return 0; }
    void NotifyTopPlayersChange(const std::string&) override {}
    void ShowTargetLifebar(Transform&, float) override {}
    void AddItem(int, voxel::ItemCategory, const std::string&) override {}
};

class PictureRig {
public:
    static constexpr int W = 256, H = 144;
    static constexpr int GROUND = 20;  // the flat world's top: grass at y 19

    PictureRig() : rt("pictures") {
        GameObject& go = rt->scenes().Active().CreateObject("World");
        world = &go.AddComponent<voxel::VoxelWorld>();
        world->settings.initialChunkDistance = 1;
        world->settings.visibleChunkDistance = 3;
        world->settings.workerThreads = 2;
        world->SetWorld(qs::test::Resolved(qs::test::FlatWorld(), world->content()));
        world->timeOfDay = 11;
        GameObject& eyeObject = rt->scenes().Active().CreateObject("Eye");
        eyeObject.SetTag("MainCamera");
        eye = &eyeObject.AddComponent<Camera>();
        eye->fieldOfView = 70;
        eye->nearClipPlane = 0.1f;
        eye->farClipPlane = 400;
        player = &rt->scenes().Active().CreateObject("Holder").AddComponent<voxel::VoxelPlayer>();
        player->MakeCurrent();
        ClientSettings s;
        s.window.width = W;
        s.window.height = H;
        s.window.hidden = true;
        s.window.vsync = false;
        s.graphics.viewDistance = 3;
        s.terrain.workerThreads = 2;
        s.fixedTimestep = true;
        app = std::make_unique<ClientApp>(*rt, s);
        opened = app->Open();
    }

    // Lit and meshed around the eye: the world's and the terrain's workers are waited for, so
    // the picture never depends on how fast they are.
    bool Settle(int maxFrames = 400) {
        int steady = 0;
        for (int i = 0; i < maxFrames && steady < 3; ++i) {
            Frame();
            TerrainRenderer* t = app->terrain();
            const bool done = world->isInitialized() && world->pendingGenerations() == 0 && t && t->jobsInFlight() == 0 &&
                              t->relightsPending() == 0 && t->meshCount() > 0;
            steady = done ? steady + 1 : 0;
        }
        return steady >= 3;
    }
    void Frame() {
        rt.Step();
        if (TerrainRenderer* t = app->terrain()) t->WaitForJobs();
    }
    Image Shot() {
        Frame();
        return app->Capture();
    }

    // The eye at `at`, looking `yaw` degrees about the vertical and `pitch` degrees down.
    void Look(const glm::vec3& at, float yaw, float pitch) {
        eye->transform().SetPosition(at);
        eye->transform().SetRotation(glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)) *
                                     glm::angleAxis(glm::radians(pitch), glm::vec3(1, 0, 0)));
    }
    void Put(int x, int y, int z, const char* voxel) {
        world->PlaceVoxel(glm::dvec3(x + 0.5, y + 0.5, z + 0.5), voxel ? world->content().Voxel(voxel) : nullptr,
                          voxel::PlaceOptions{false});
    }
    void Fill(glm::ivec3 lo, glm::ivec3 hi, const char* voxel) {
        for (int y = lo.y; y <= hi.y; ++y)
            for (int z = lo.z; z <= hi.z; ++z)
                for (int x = lo.x; x <= hi.x; ++x) Put(x, y, z, voxel);
    }

    // A body of the game's own `model`, with the player's animator, standing at `feet` facing `yaw`.
    GameObject& Body(const glm::vec3& feet, float yaw, const std::string& model = "Pirate") {
        GameObject& o = rt->scenes().Active().CreateObject("Body");
        o.transform().SetPosition(feet);
        o.transform().SetRotation(glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)));
        auto& r = o.AddComponent<Renderer>();
        r.model = ModelLibrary::Of(*rt).Get(*rt, model);
        r.BuildBones();
        std::string error;
        auto controller = AnimatorController::Load(rt->assetsDir() + "/game/player_animator.json", error);
        EXPECT_NE(controller, nullptr) << error;
        o.AddComponent<Animator>().SetController(controller);
        return o;
    }
    // A model of `name` in the body's right hand, as the game attaches hand items.
    GameObject& Hold(GameObject& body, const std::string& name) {
        Transform* hand = body.transform().FindDeep("Biped R Hand");
        EXPECT_NE(hand, nullptr);
        GameObject& item = rt->scenes().Active().CreateObject(name, hand);
        item.transform().SetLocalPosition({0, 0, 0});
        item.transform().SetLocalRotation({1, 0, 0, 0});
        item.AddComponent<Renderer>().model = ModelLibrary::Of(*rt).Get(*rt, name);
        return item;
    }
    // The eye in the body's head, as the game mounts a player's camera.
    void EyeIn(GameObject& body, float pitch = 0) {
        eye->transform().SetParent(&body.transform(), false);
        eye->transform().SetLocalPosition({0, 1.6f, 0.1f});
        eye->transform().SetLocalRotation(glm::angleAxis(glm::radians(pitch), glm::vec3(1, 0, 0)));
    }

    // Compares with tests/client/data/<name>.png; with QS_WRITE_REFERENCE set, writes it instead.
    static void ExpectLooksLike(const Image& shot, const std::string& name) {
        const std::string reference = std::string(QS_SOURCE_DIR) + "/tests/client/data/" + name + ".png";
        if (std::getenv("QS_WRITE_REFERENCE")) {
            ASSERT_TRUE(shot.WritePng(reference));
            return;
        }
        const Image expected = Image::Load(reference);
        ASSERT_FALSE(expected.empty()) << reference;
        const ImageDifference d = CompareImages(shot, expected, 48);
        // Drivers may round a few edge pixels differently; a missing model, a wrong colour or
        // broken lighting changes far more than this.
        EXPECT_LT(d.meanAbsolute, 3.0) << name;
        EXPECT_LT(d.fractionOver, 0.01) << name;
        if (d.meanAbsolute >= 3.0 || d.fractionOver >= 0.01) shot.WritePng(::testing::TempDir() + name + "_actual.png");
    }

    DriverAllocations driver;
    qs::test::TestRuntime rt;
    voxel::VoxelWorld* world = nullptr;
    Camera* eye = nullptr;
    voxel::VoxelPlayer* player = nullptr;
    std::unique_ptr<ClientApp> app;
    bool opened = false;
};

}  // namespace qs::client::test
