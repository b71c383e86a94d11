#include "game/creatures/network_parrot.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "voxel/voxel_world.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace qs::game {

void NetworkParrot::ManageState() {
    switch (mobState) {
    case MobState::Idle:
        SwitchState(MobState::Flying);
        SetAnimatorSpeed(0);
        return;
    case MobState::Flying: Fly(); return;
    default: return;  // hit, it keeps flying along its last direction
    }
}

void NetworkParrot::Fly() {
    const double now = runtime().clock().time();
    if (now - lastAltitudeCheckTime > ALTITUDE_CHECK && env) {
        lastAltitudeCheckTime = now;
        const glm::dvec3 at = glm::dvec3(transform().position()) - glm::dvec3(env->pivotOffset.x, 0, env->pivotOffset.z);
        targetAltitude = static_cast<float>(env->GetTerrainHeight(at, true)) + maxAltitude;
    }
    const float t = glm::radians(static_cast<float>(std::fmod(runtime().clock().time(), 360.0)));
    const glm::vec3 point(initialPosition.x + std::cos(t) * flyRadius, targetAltitude, initialPosition.z + std::sin(t) * flyRadius);
    const glm::vec3 way = point - transform().position();
    if (glm::length(way) > 1e-4f) flyDirection = glm::normalize(way);
    SetAnimatorSpeed(1);
}

void NetworkParrot::Update() {
    if (!OnServerAndReady()) return;
    const float dt = static_cast<float>(runtime().clock().deltaTime());
    if (!(dt > 0)) return;
    SteerTowards(flyDirection, steerSpeed * dt);
    const glm::vec3 f = transform().forward();
    transform().SetPosition(transform().position() + glm::vec3(f.x * flySpeed, f.y * ascendSpeed, f.z * flySpeed) * dt);
}

}  // namespace qs::game
