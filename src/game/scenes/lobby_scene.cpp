#include "game/scenes/lobby_scene.h"

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/preferences.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/runtime.h"
#include "engine/ui/event_system.h"
#include "engine/ui/menu_navigation.h"
#include "engine/ui/screen.h"
#include "game/frontend/backdrop_camera.h"
#include "game/frontend/character_select.h"
#include "game/objects/rotator.h"
#include "game/objects/teleport_top_map.h"
#include "game/scenes/game_content.h"
#include "game/scenes/lobby_panels.h"
#include "game/startup/scene_keyword.h"
#include "game/startup/world_options.h"
#include "game/world/world_state.h"
#include "voxel/terrain_generator.h"
#include "voxel/voxel_world.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>

#include <cmath>
#include <filesystem>

namespace qs::game {
namespace {

constexpr float CAROUSEL_RADIUS = 2.6f;  // metres from the turntable's axis to each model

// The wooden turntable the crew stands on: a deck of planks on a darker frame, a gold hub.
std::shared_ptr<const BoxModel> TurntableModel() {
    auto model = std::make_shared<BoxModel>();
    model->name = "Turntable";
    const float across = CAROUSEL_RADIUS * 2 + 1.6f;
    auto box = [&](glm::vec3 centre, glm::vec3 size, Color color) {
        ModelBox b;
        b.center = centre;
        b.size = size;
        b.color = color;
        model->boxes.push_back(b);
    };
    box({0, -0.35f, 0}, {across + 0.3f, 0.3f, across + 0.3f}, {0.32f, 0.2f, 0.1f, 1});
    for (int i = 0; i < 6; ++i) {
        const float z = (static_cast<float>(i) - 2.5f) * across / 6.0f;
        box({0, -0.12f, z}, {across, 0.2f, across / 6.0f - 0.06f}, {0.6f - 0.03f * static_cast<float>(i % 2), 0.4f, 0.2f, 1});
    }
    return model;
}

// The hub: a gold cross on a small disc.
std::shared_ptr<const BoxModel> HubModel() {
    auto model = std::make_shared<BoxModel>();
    model->name = "TurntableHub";
    ModelBox disc, bar;
    disc.center = {0, 0, 0};
    disc.size = {0.9f, 0.08f, 0.9f};
    disc.color = {0.85f, 0.68f, 0.25f, 1};
    bar.center = {0, 0.06f, 0};
    bar.size = {1.3f, 0.06f, 0.18f};
    bar.color = {0.95f, 0.82f, 0.35f, 1};
    model->boxes = {disc, bar};
    return model;
}

constexpr float DRIFT_RADIUS = 70;  // metres from the shore spot to the drifting camera

struct Shore {
    glm::dvec3 spot;       // on the ground, a few metres inland
    float highest = 0;     // the highest ground under the camera's drift round it
};

// A spot on the shore with the lowest land round it, of the first shores met going out from the
// island's middle in eight directions: the camera drifting round it sees the sea on one side and
// the island on the other, and no mountain stands in its way.
Shore ChooseShore(const voxel::VoxelWorld& world) {
    const voxel::TerrainGenerator& gen = world.generator();
    auto height = [&](double x, double z) {
        return static_cast<float>(std::max(gen.Sample(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(z))).height,
                                           world.waterLevel()));
    };
    Shore best{{0, static_cast<double>(world.waterLevel() + 1), 0}, 1e9f};
    for (int d = 0; d < 8; ++d) {
        const double a = glm::two_pi<double>() * d / 8.0 + 0.3;
        const glm::dvec2 dir(std::cos(a), std::sin(a));
        for (double r = 0; r < 1500; r += 2) {
            const glm::dvec2 p = dir * r;
            if (gen.Sample(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y))).height >= world.waterLevel())
                continue;
            const glm::dvec2 inland = dir * std::max(0.0, r - 7);
            Shore s{{inland.x, height(inland.x, inland.y) + 1, inland.y}, 0};
            for (int k = 0; k < 32; ++k) {
                const double b = glm::two_pi<double>() * k / 32.0;
                s.highest = std::max(s.highest, height(inland.x + std::cos(b) * DRIFT_RADIUS, inland.y + std::sin(b) * DRIFT_RADIUS));
            }
            if (s.highest < best.highest) best = s;
            break;
        }
    }
    if (best.highest > 1e8f) best.highest = static_cast<float>(world.waterLevel());
    return best;
}

void BuildBackdrop(Scene& scene, const LobbySceneSettings& settings, LobbyRefs& refs) {
    Runtime& r = scene.runtime();
    GameObject& worldObject = scene.CreateObject("LobbyWorld");
    worldObject.BeginBuild();
    auto& world = worldObject.AddComponent<voxel::VoxelWorld>();
    worldObject.EndBuild();
    // Nobody walks this world: it grows round the spot the camera drifts round, as far as the
    // camera sees from anywhere on its way (the drift's radius beyond the view).
    const int reach = settings.viewDistance + static_cast<int>(std::ceil(DRIFT_RADIUS / 16.0f));
    world.settings.visibleChunkDistance = reach;
    world.settings.initialChunkDistance = reach;
    world.timeOfDay = settings.timeOfDay;
    if (std::optional<voxel::WorldDefinition> def = LastGameWorld(r)) world.SetWorld(*def);
    // The island as big as the world options make it.
    float radius = 50, slope = 0.1f;
    const WorldOption& size = WorldOptionOf(WorldOptionIndex::IslandSize);
    WorldState::IslandShapeFor(r.prefs().GetFloat(std::string(size.preference), size.defaultValue), radius, slope);
    world.SetIslandParameters(radius, slope);

    // Everything stands round a spot on the west shore, so the drifting camera sees the sea on
    // one side and the island on the other; the world grows only round it, as far as the fog.
    const Shore shore = ChooseShore(world);
    const glm::dvec3 spot = shore.spot;
    world.settings.startPosition = spot;
    GameObject& eye = scene.CreateObject("Main Camera");
    eye.SetTag("MainCamera");
    auto& camera = eye.AddComponent<Camera>();
    camera.fieldOfView = 55;
    camera.nearClipPlane = 0.2f;
    camera.farClipPlane = 600;
    eye.AddComponent<AudioListener>();
    auto& drift = eye.AddComponent<BackdropCamera>();
    drift.centre = glm::vec3(spot) + glm::vec3(0, 4, 0);
    drift.radius = DRIFT_RADIUS;
    drift.height = std::max(30.0f, shore.highest - drift.centre.y + 18);
    refs.camera = &drift;

    // The carousel on that shore, its front (local +z) toward the sea, where the camera stands to
    // look at it. The stage settles onto the ground once the world has grown round it.
    GameObject& spotObject = scene.CreateObject("CarouselSpot");
    spotObject.transform().SetPosition(glm::vec3(spot));
    GameObject& stage = scene.CreateObject("Crouch", &spotObject.transform());
    stage.transform().SetEulerAngles({0, -90, 0});
    auto& settle = spotObject.AddComponent<TeleportTopMap>();
    settle.heightRaycastHit = 40;
    settle.heightTeleport = 0.45f;  // the deck's top above the sand
    GameObject& turntable = scene.CreateObject("Turntable", &stage.transform());
    turntable.AddComponent<Renderer>().model = TurntableModel();
    // A gold hub turning slowly at the turntable's middle.
    GameObject& hub = scene.CreateObject("Hub", &turntable.transform());
    hub.AddComponent<Renderer>().model = HubModel();
    hub.AddComponent<Rotator>().eulersPerSecond = {0, 30, 0};
    std::string error;
    auto animator = AnimatorController::Load(
        (std::filesystem::path(r.assetsDir()) / "game" / "carousel_animator.json").string(), error);
    if (!animator) r.log().Warning("The carousel's animations are not loaded: {}", error);
    const std::vector<std::string> names = CharacterNames(r);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const float angle = CharacterSelect::STEP_DEGREES * static_cast<float>(i);
        GameObject& model = scene.CreateObject(names[i], &turntable.transform());
        const float a = glm::radians(angle);
        model.transform().SetLocalPosition({std::sin(a) * CAROUSEL_RADIUS, 0, std::cos(a) * CAROUSEL_RADIUS});
        model.transform().SetLocalEulerAngles({0, angle, 0});
        auto& body = model.AddComponent<Renderer>();
        body.model = GameModel(r, names[i]);
        body.BuildBones();
        auto& moves = model.AddComponent<Animator>();
        if (animator) moves.SetController(animator);
    }
    refs.turntable = &turntable;
    refs.stage = &stage;
    refs.carouselRadius = CAROUSEL_RADIUS;
}

}  // namespace

void BuildLobbyScene(Scene& scene, const LobbySceneSettings& settings) {
    Runtime& r = scene.runtime();
    // A menu over the island: no crosshair in the middle of it.
    r.Static<ui::Screen>().crosshairWithoutController = false;
    if (!r.scenes().FindObjectOfType<ui::EventSystem>()) {
        GameObject& events = scene.CreateObject("EventSystem");
        events.AddComponent<ui::EventSystem>();
        events.AddComponent<ui::MenuNavigation>();
    }
    LobbyRefs refs;
    if (settings.backdrop) BuildBackdrop(scene, settings, refs);
    BuildLobbyCanvas(scene, settings, refs);
}

void RegisterLobbyScene(Runtime& runtime, const LobbySceneSettings& settings) {
    runtime.scenes().RegisterScene(SceneKeyword::LOBBY, [settings](Scene& scene) { BuildLobbyScene(scene, settings); });
}

}  // namespace qs::game
