// The render model the client draws: materials shared until copied, box models on named bones,
// the main camera and its rays, and the effect queue.
#include "engine/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_effects.h"
#include "engine/render/renderer.h"
#include "engine/runtime.h"
#include "support/runtime_fixture.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qs {
namespace {

using test::TestRuntime;

// Checks the data a client reads to draw a scene, without drawing anything. Renderers start on a
// shared material and get their own copy through material(), and a BoxModel parsed from JSON is
// turned into child transforms by BuildBones. The main camera is looked up by tag among active
// objects and turns viewport points into rays. Effects pass through a per-runtime queue that keeps
// them only while collecting is on, and that is emptied by taking them.
TEST(RenderModelTest, RendererCopiesItsMaterialOnlyWhenAskedForIt) {
    TestRuntime rt;
    auto shared = std::make_shared<Material>("Unlit/Transparent");
    shared->mainTexture = "flash";
    GameObject& a = rt->scenes().Active().CreateObject("a");
    GameObject& b = rt->scenes().Active().CreateObject("b");
    for (GameObject* go : {&a, &b}) go->AddComponent<Renderer>().sharedMaterials = {shared};

    // Calling material() makes the copy and puts it in place of the shared one for this renderer.
    // The shader and texture checks below show that the copy starts from the original's values.
    Material& own = a.GetComponent<Renderer>()->material();
    own.SetColor(Material::COLOR, {1, 0, 0, 0.5f});
    own.SetColor("_EmissionColor", {0, 1, 0, 1});
    EXPECT_EQ(own.color, Color(1, 0, 0, 0.5f));
    EXPECT_EQ(own.GetColor("_EmissionColor"), Color(0, 1, 0, 1));
    EXPECT_EQ(own.shader, "Unlit/Transparent");
    EXPECT_EQ(own.mainTexture, "flash");
    EXPECT_EQ(shared->color, Color(1, 1, 1, 1));  // the other renderer still shows the original
    EXPECT_EQ(b.GetComponent<Renderer>()->sharedMaterials[0], shared);
    // A second call must return the same object. Another copy would drop the colours set above and
    // leave callers writing to a material that is no longer drawn.
    EXPECT_EQ(&a.GetComponent<Renderer>()->material(), &own);  // copied once

    auto& r = *a.GetComponent<Renderer>();
    EXPECT_TRUE(r.isVisible());
    // A renderer that only casts shadows counts as not visible, although it is still enabled.
    r.shadowCastingMode = ShadowCastingMode::ShadowsOnly;
    EXPECT_FALSE(r.isVisible());
}

TEST(RenderModelTest, ModelBonesBecomeChildObjectsThatThingsAttachTo) {
    TestRuntime rt;
    std::string error;
    auto model = BoxModel::FromJson(nlohmann::json::parse(R"({
      "name": "Cannibal",
      "bones": [
        {"name": "Biped Spine", "position": [0, 1, 0]},
        {"name": "Biped R Hand", "parent": "Biped Spine", "position": [0.5, 0.2, 0], "rotation": [0, 90, 0]}
      ],
      "boxes": [
        {"bone": "Biped Spine", "size": [0.6, 0.8, 0.3], "uv": [0, 0, 0.5, 0.5]},
        {"bone": "Biped R Hand", "size": [0.1, 0.1, 0.1], "color": [1, 0.8, 0.6, 1]}
      ]})"), error);
    ASSERT_TRUE(model) << error;
    EXPECT_EQ(model->boxes.size(), 2u);
    EXPECT_EQ(model->boxes[1].bone, model->FindBone("Biped R Hand"));

    GameObject& go = rt->scenes().Active().CreateObject("cannibal");
    go.transform().SetPosition({10, 0, 0});
    auto& r = go.AddComponent<Renderer>();
    r.model = model;
    r.BuildBones();
    r.BuildBones();  // idempotent: finds the bones it made
    Transform* hand = r.bone("Biped R Hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(go.transform().FindDeep("Biped R Hand"), hand);
    EXPECT_EQ(go.transform().childCount(), 1);
    EXPECT_NEAR(glm::length(hand->position() - glm::vec3(10.5f, 1.2f, 0)), 0.0f, 1e-4f);
    EXPECT_NEAR(hand->eulerAngles().y, 90.0f, 1e-3f);

    const std::pair<const char*, const char*> bad[] = {
        {R"({"bones": [{"name": "A", "parent": "B"}]})", "bone \"A\" names parent \"B\" before it is declared"},
        {R"({"bones": [{"name": "A"}, {"name": "A"}]})", "bone \"A\" is declared twice"},
        {R"({"boxes": [{"bone": "Z"}]})", "box on unknown bone \"Z\""},
        {R"({"boxes": [{"size": [1, 2]}]})", "\"size\" needs three numbers"},
        {R"({"boxes": [{"center": [0, 1e300, 0]}]})", "\"center\" needs three numbers of float range"},
        {R"({"boxes": [{"color": [1, 1, "red", 1]}]})", "\"color\" needs four numbers of float range"},
        {R"({"boxes": [{"material": 1e30}]})", "\"material\" must be a whole number from 0 to 2147483647"},
        {R"({"boxes": [{"material": 1.5}]})", "\"material\" must be a whole number from 0 to 2147483647"},
        {R"({"boxes": [{"material": -1}]})", "\"material\" must be a whole number from 0 to 2147483647"},
    };
    for (const auto& [json, reason] : bad) {
        EXPECT_FALSE(BoxModel::FromJson(nlohmann::json::parse(json), error)) << json;
        EXPECT_EQ(error, reason);
    }
}

TEST(RenderModelTest, MainCameraAndItsCrosshairRay) {
    TestRuntime rt;
    EXPECT_EQ(Camera::Main(*rt), nullptr);
    GameObject& other = rt->scenes().Active().CreateObject("minimap");
    // This camera is created first but has no tag, so a lookup that simply took the first camera
    // would fail the check below.
    other.AddComponent<Camera>();
    GameObject& go = rt->scenes().Active().CreateObject("camera");
    go.SetTag("MainCamera");
    auto& cam = go.AddComponent<Camera>();
    cam.clearFlags = CameraClearFlags::SolidColor;
    cam.farClipPlane = 300;
    go.transform().SetPosition({1, 2, 3});
    go.transform().SetEulerAngles({0, 90, 0});  // looking along +x
    EXPECT_EQ(Camera::Main(*rt), &cam);
    Ray centre = cam.ViewportPointToRay({0.5f, 0.5f});
    EXPECT_EQ(centre.origin, glm::vec3(1, 2, 3));
    EXPECT_NEAR(glm::length(centre.direction - glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
    Ray top = cam.ViewportPointToRay({0.5f, 1.0f});
    // The top edge of the view lies 30 degrees from the centre, half of a 60 degree vertical field
    // of view. The dot product gives the cosine of the angle because both directions have unit
    // length.
    EXPECT_NEAR(glm::degrees(std::acos(glm::dot(top.direction, centre.direction))), 30.0f, 1e-2f);
    EXPECT_GT(top.direction.y, 0);
    // Deactivating the object hides its camera from the lookup, and the untagged minimap camera
    // does not take its place.
    go.SetActive(false);
    EXPECT_EQ(Camera::Main(*rt), nullptr);
}

TEST(RenderModelTest, EffectsQueueOnlyWhereSomethingDrawsThem) {
    TestRuntime rt;
    auto& fx = RenderEffects::Of(*rt);
    ParticleBurst blast;
    blast.position = {1, 2, 3};
    blast.count = 50;
    blast.strength = 10;
    // The keys are given in reverse order on purpose; Evaluate must still treat time 0 as the
    // start.
    blast.colors.keys = {{1, {1, 0.5f, 0.5f, 1}}, {0, {1, 1, 0, 1}}};
    fx.EmitBurst(blast);
    fx.PlaySoundAt(MakeClip("explosion"), {1, 2, 3});
    EXPECT_TRUE(fx.TakeBursts().empty());  // headless: counted, not kept
    EXPECT_EQ(fx.burstsRequested(), 1u);

    fx.SetCollecting(true);
    fx.EmitBurst(blast);
    // The volume of 3 is above the limit and is expected back as 1.
    fx.PlaySoundAt(MakeClip("explosion"), {1, 2, 3}, 3.0f);
    // A null clip is accepted and queues nothing, which is why a single sound is expected below.
    fx.PlaySoundAt(nullptr, {0, 0, 0});
    auto bursts = fx.TakeBursts();
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0].count, 50);
    EXPECT_EQ(bursts[0].colors.Evaluate(0), Color(1, 1, 0, 1));
    // Halfway between the keys, green is (1 + 0.5) / 2 = 0.75 and blue is (0 + 0.5) / 2 = 0.25.
    // Time 2 lies past the last key and gives that key's colour.
    EXPECT_EQ(bursts[0].colors.Evaluate(0.5f), Color(1, 0.75f, 0.25f, 1));
    EXPECT_EQ(bursts[0].colors.Evaluate(2), Color(1, 0.5f, 0.5f, 1));
    auto sounds = fx.TakeSounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].clip->name, "explosion");
    EXPECT_EQ(sounds[0].volume, 1.0f);
    EXPECT_TRUE(fx.TakeBursts().empty());
}

}  // namespace
}  // namespace qs
