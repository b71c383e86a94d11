/*
 * Registers a scene that shows a voxel world through a viewer standing in it. The world object
 * comes first and gets its definition and seed, because the search for a standing place then asks
 * it for terrain heights. The player is put there, with camera and listener on a child object at
 * eye height. The settings are captured by value, so the scene can be built after the caller's
 * copy is gone.
 */
#include "client/world_viewer.h"

#include "client/viewer_walker.h"
#include "engine/audio/audio_source.h"
#include "engine/render/camera.h"
#include "engine/physics/character_controller.h"
#include "engine/runtime.h"
#include "voxel/voxel_player.h"
#include "voxel/voxel_world.h"

#include <cmath>

namespace qs::client {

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
        // An empty or unknown name falls back to the first world; with no worlds at all, SetWorld
        // is not called.
        if (!def && !content.worlds().empty()) def = &content.worlds().front();
        if (def) {
            // Changed on a copy, so the shared definition keeps its own seed; a negative setting
            // leaves that seed in force.
            voxel::WorldDefinition chosen = *def;
            if (settings.seed >= 0) chosen.seed = settings.seed;
            world.SetWorld(chosen);
        }

        // Stand on the first shore west of the centre, looking out to sea along the coast, so
        // the first picture shows land, beach, water and sky.
        glm::dvec3 spot(0, 0, 0);
        // Water first found at x = -40 puts the viewer at x = -30; with none found before -2000
        // the spot stays at the origin.
        for (double x = 0; x > -2000; x -= 2) {
            if (world.GetTerrainHeight({x, 0, 0}) < world.waterLevel()) {
                spot = {x + 10, 0, 0};
                break;
            }
        }
        // Over a submerged spot the water level wins, so the viewer starts at the surface and not
        // on the sea bed.
        const double ground = std::max(world.GetTerrainHeight(spot, true), static_cast<double>(world.waterLevel()));
        GameObject& player = scene.CreateObject("Viewer");
        player.transform().SetPosition(glm::vec3(spot.x, ground + 0.05, spot.z));
        player.BeginBuild();
        player.AddComponent<CharacterController>();
        auto& walker = player.AddComponent<ViewerWalker>();
        walker.yaw = -120;  // west-south-west: sea on the right, shore ahead
        walker.pitch = 6;
        player.AddComponent<voxel::VoxelPlayer>().MakeCurrent();
        GameObject& eye = scene.CreateObject("Eye", &player.transform());
        eye.transform().SetLocalPosition({0, walker.eyeHeight, 0});
        eye.AddComponent<AudioListener>();
        eye.SetTag("MainCamera");
        auto& camera = eye.AddComponent<Camera>();
        camera.fieldOfView = 70;
        camera.nearClipPlane = 0.1f;
        camera.farClipPlane = 400;
        player.EndBuild();
        world.settings.startPosition = glm::dvec3(player.transform().position());
    });
}

}  // namespace qs::client
