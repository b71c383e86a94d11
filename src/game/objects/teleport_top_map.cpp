#include "game/objects/teleport_top_map.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/startup/coroutine_container.h"
#include "game/startup/yielders.h"
#include "voxel/voxel_world.h"

#include <glm/gtc/quaternion.hpp>

namespace qs::game {
namespace {

constexpr double RAY_LENGTH = 100000;  // metres: unlimited for any world there is

Routine Teport(Runtime& runtime, Handle<TeleportTopMap> marker) {
    co_await Yielders::Of(runtime).Seconds(TeleportTopMap::WAIT);
    if (TeleportTopMap* m = marker.Get()) m->Drop();
}

}  // namespace

void TeleportTopMap::Start() {
    Runtime::Scope scope(runtime());
    CoroutineContainer::Start(Teport(runtime(), Handle<TeleportTopMap>(this)));
}

bool TeleportTopMap::Drop() {
    Runtime& r = runtime();
    voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(r);
    const glm::vec3 from = transform().position() + glm::vec3(0, heightRaycastHit, 0);
    const glm::vec3 down = transform().rotation() * glm::vec3(0, -1, 0);
    voxel::VoxelHitInfo hit;
    voxel::RayCastOptions options;
    options.colliderMode = voxel::ColliderMode::All;
    const glm::dvec3 origin = world ? glm::dvec3(from) - glm::dvec3(world->pivotOffset.x, 0, world->pivotOffset.z) : glm::dvec3(from);
    if (!world || !world->RayCast(origin, down, RAY_LENGTH, hit, options) || !hit.hit) {
        r.log().Info("Не попал");
        return false;
    }
    const glm::vec3 at = glm::vec3(hit.point + glm::dvec3(world->pivotOffset.x, 0, world->pivotOffset.z));
    if (Transform* crouch = transform().Find("Crouch")) crouch->SetPosition(at + glm::vec3(0, heightTeleport, 0));
    const std::string name = hit.collider ? hit.collider->name() : hit.voxel ? hit.voxel->name : std::string("?");
    r.log().Info("Попал : {}", name);
    return true;
}

}  // namespace qs::game
