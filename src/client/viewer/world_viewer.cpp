#include "client/viewer/world_viewer.h"

#include "client/models/model_library.h"
#include "client/viewer/viewer_parade.h"
#include "client/viewer/viewer_controls.h"
#include "engine/render/renderer.h"
#include "engine/audio/audio_source.h"
#include "engine/render/camera.h"
#include "engine/physics/character_controller.h"
#include "engine/runtime.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/terrain_generator.h"
#include "voxel/voxel_player.h"
#include "voxel/voxel_world.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <map>
#include <tuple>

namespace qs::client {

namespace {

GameObject& ModelObject(Scene& scene, const std::string& model, Transform* parent = nullptr) {
    GameObject& o = scene.CreateObject(model, parent);
    auto& r = o.AddComponent<Renderer>();
    r.model = ModelLibrary::Of(scene.runtime()).Get(scene.runtime(), model);
    r.BuildBones();
    return o;
}

// True when no tree (trunk or crown) stands in the ground plan from `eye` to `reach` voxels
// ahead and `halfWidth` to either side, up to a tree's height above the ground: the line-up
// stands there and the eye must not start inside a crown. Generates the chunks it looks at
// itself, since the world has not made them yet when the scene is built.
bool NoTreeAhead(const voxel::VoxelWorld& world, glm::dvec3 eye, glm::vec3 ahead, glm::vec3 right, float reach,
                 float halfWidth) {
    const voxel::TerrainGenerator& gen = world.generator();
    std::map<std::tuple<int, int, int>, voxel::Chunk> made;
    auto cell = [&](int x, int y, int z) {
        const voxel::ChunkCoord c = voxel::ChunkCoord::OfCell(x, y, z);
        auto it = made.find({c.x, c.y, c.z});
        if (it == made.end()) {
            it = made.emplace(std::tuple{c.x, c.y, c.z}, voxel::Chunk(c)).first;
            gen.Generate(it->second);
        }
        return it->second.TypeAt(voxel::VoxelIndex(x & 15, y & 15, z & 15));
    };
    const int top = (world.world().maxChunkY + 1) * 16;
    for (float f = 0; f <= reach; f += 1)
        for (float r = -halfWidth; r <= halfWidth; r += 1) {
            const glm::dvec3 p = eye + glm::dvec3(ahead * f + right * r);
            const int x = static_cast<int>(std::floor(p.x)), z = static_cast<int>(std::floor(p.z));
            const int ground = std::max(gen.Sample(x, z).height, world.waterLevel());
            for (int y = ground; y < std::min(top, ground + 12); ++y) {
                const voxel::VoxelDefinition* d = world.content().Voxel(cell(x, y, z));
                if (d && d->IsSolid()) return false;
                if (d && d->renderType == voxel::RenderType::Cutout) return false;  // a crown
            }
        }
    return true;
}

// Characters in a row a few metres ahead of the eye, animals walking circles beside them.
void AddLineUp(Scene& scene, voxel::VoxelWorld& world, const glm::vec3& eye, float yawDegrees) {
    const glm::quat facing = glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0));
    const glm::vec3 ahead = facing * glm::vec3(0, 0, 1), right = facing * glm::vec3(1, 0, 0);
    const glm::vec3 row = eye + ahead * 7.0f;
    const char* people[] = {"Pirate", "NavySailor", "Cannibal", "Skeleton"};
    for (int i = 0; i < 4; ++i) {
        glm::vec3 p = row + right * (static_cast<float>(i) - 1.5f) * 1.4f;
        p.y = static_cast<float>(world.GetTerrainHeight(glm::dvec3(p), true));
        GameObject& o = ModelObject(scene, people[i]);
        o.transform().SetPosition(p);
        o.transform().SetRotation(facing * glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
        if (Transform* hand = o.transform().FindDeep("Biped R Hand")) {
            const char* held[] = {"Musket", "SwordStraight", "Fork", "Bone"};
            GameObject& item = ModelObject(scene, held[i], hand);
            item.transform().SetLocalRotation(glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0)));
            if (i == 0) {
                GameObject& tip = scene.CreateObject("MusketTip", &item.transform());
                tip.transform().SetLocalPosition({0, 0.03f, 0.95f});
                o.AddComponent<ViewerParade>().fireInterval = 2.5f;
            }
        }
    }
    // The chest at the end of the row, its lid shut.
    glm::vec3 chestAt = row + right * 3.6f;
    chestAt.y = static_cast<float>(world.GetTerrainHeight(glm::dvec3(chestAt), true));
    GameObject& chest = ModelObject(scene, "Chest");
    chest.transform().SetPosition(chestAt);
    chest.transform().SetRotation(facing * glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
    const char* animals[] = {"Pig", "Panther", "Alligator", "Crab", "Parrot", "Piranha"};
    for (int i = 0; i < 6; ++i) {
        GameObject& o = ModelObject(scene, animals[i]);
        auto& walk = o.AddComponent<ViewerParade>();
        walk.centre = row + ahead * 4.0f + right * (static_cast<float>(i % 3) - 1.0f) * 5.0f + ahead * static_cast<float>(i / 3) * 5.0f;
        walk.radius = 1.6f;
        walk.angle = static_cast<float>(i);
        walk.speed = i == 1 ? 3.5f : 1.5f;
    }
}

}  // namespace

void RegisterWorldViewer(Runtime& runtime, const WorldViewerSettings& settings) {
    runtime.scenes().RegisterScene(VIEW_WORLD_SCENE, [settings](Scene& scene) {
        Runtime& r = scene.runtime();
        GameObject& worldObject = scene.CreateObject("VoxelWorld");
        worldObject.BeginBuild();
        auto& world = worldObject.AddComponent<voxel::VoxelWorld>();
        worldObject.EndBuild();
        world.settings.visibleChunkDistance = settings.viewDistance;
        world.settings.initialChunkDistance = 3;
        world.timeOfDay = settings.timeOfDay;
        const auto& content = world.content();
        const voxel::WorldDefinition* def = settings.world.empty() ? nullptr : content.World(settings.world);
        if (!settings.world.empty() && !def) r.log().Warning("No world named \"{}\"; showing the first one", settings.world);
        if (!def && !content.worlds().empty()) def = &content.worlds().front();
        if (def) {
            voxel::WorldDefinition chosen = *def;
            if (settings.seed >= 0) chosen.seed = settings.seed;
            world.SetWorld(chosen);
        }

        // Stand a little inland of the first shore west of the centre, looking out to sea along
        // the coast, so the first picture shows land, beach, water and sky, with the line-up on
        // open ground: the first spot inland with no tree where the eye and the models stand.
        const float yaw = -120;  // west-south-west: sea on the right, shore ahead
        const glm::quat facing = glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0));
        glm::dvec3 spot(0, 0, 0);
        for (double x = 0; x > -2000; x -= 2) {
            if (world.GetTerrainHeight({x, 0, 0}) < world.waterLevel()) {
                spot = {x + 10, 0, 0};
                break;
            }
        }
        for (int tries = 0; tries < 40; ++tries, spot.x += 3)
            if (NoTreeAhead(world, spot, facing * glm::vec3(0, 0, 1), facing * glm::vec3(1, 0, 0), 20, 7)) break;
        // The ground without what grows on it; the chunks are not generated yet.
        const int column = world.generator().Sample(static_cast<int>(std::floor(spot.x)), static_cast<int>(std::floor(spot.z))).height;
        const double ground = std::max(static_cast<double>(column), static_cast<double>(world.waterLevel()));
        GameObject& player = scene.CreateObject("Viewer");
        player.transform().SetPosition(glm::vec3(spot.x, ground + 0.05, spot.z));
        player.transform().SetEulerAngles({0, yaw, 0});
        player.BeginBuild();
        player.AddComponent<CharacterController>();
        GameObject& eye = scene.CreateObject("Eye", &player.transform());
        auto& body = player.AddComponent<voxel::FirstPersonController>();
        eye.transform().SetLocalPosition({0, body.eyeHeight, 0});
        body.cameraPivot = &eye.transform();
        body.footstepSound = MakeClip("step_sand");
        body.jumpSound = MakeClip("swing");
        body.waterSound = MakeClip("splash");
        body.SetEnabled(false);  // until the ground under it is generated
        player.AddComponent<ViewerControls>();
        player.AddComponent<voxel::VoxelPlayer>().MakeCurrent();
        eye.AddComponent<AudioListener>();
        eye.SetTag("MainCamera");
        auto& camera = eye.AddComponent<Camera>();
        camera.fieldOfView = 70;
        camera.nearClipPlane = 0.1f;
        camera.farClipPlane = 400;
        player.EndBuild();
        world.settings.startPosition = glm::dvec3(player.transform().position());
        AddLineUp(scene, world, player.transform().position(), yaw);
    });
}

}  // namespace qs::client
