/*
 * Walks a character controller through the voxel world from the world's input state. Start finds
 * the body and eye and hands the world to physics, Update turns, moves and lets the body fall, and
 * OnDestroy takes the world back from physics. The vertical speed in _fall carries over from frame
 * to frame; horizontal speed is worked out afresh each time.
 */
#include "client/viewer_walker.h"

#include "engine/game_object.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics_world.h"
#include "engine/runtime.h"
#include "voxel/voxel_world.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace qs::client {

void ViewerWalker::Start() {
    _body = GetComponent<CharacterController>();
    if (auto* world = voxel::VoxelWorld::Instance(runtime())) PhysicsWorld::Of(runtime()).SetVoxels(world);
    if (Transform* e = transform().Find("Eye")) _eye = e;
}

void ViewerWalker::OnDestroy() {
    // The world goes with the scene; physics must not keep reading it.
    auto& physics = PhysicsWorld::Of(runtime());
    if (physics.voxels() == voxel::VoxelWorld::Instance(runtime())) physics.SetVoxels(nullptr);
}

void ViewerWalker::Update() {
    auto* world = voxel::VoxelWorld::Instance(runtime());
    if (!world || !_body) return;
    const float dt = static_cast<float>(runtime().clock().deltaTime());
    const glm::vec3 feet = transform().position();
    // Hold still until the ground under the walker exists, so it never falls through the island.
    voxel::Chunk* below = world->GetChunkAt(glm::dvec3(feet) - glm::dvec3(0, 1, 0));
    // Returning before the input is read freezes looking as well as moving.
    if (!below || !below->generated) return;

    voxel::InputController* input = world->input();
    float forward = 0, side = 0;
    bool jump = false, run = false;
    if (input && input->enabled) {
        yaw += input->mouseX * lookDegrees;
        // A positive pitch tips the +z view downward, hence the minus; the limit of 89 degrees
        // stops the view short of flipping over.
        pitch = std::clamp(pitch - input->mouseY * lookDegrees, -89.0f, 89.0f);
        forward = input->verticalAxis;
        side = input->horizontalAxis;
        jump = input->GetButton(voxel::InputButtonNames::Jump) || input->GetButtonDown(voxel::InputButtonNames::Jump);
        run = input->GetButton(voxel::InputButtonNames::LeftShift) || input->GetButtonDown(voxel::InputButtonNames::LeftShift);
    }
    const glm::quat turn = glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0));
    transform().SetRotation(turn);
    if (_eye) _eye->SetLocalRotation(glm::angleAxis(glm::radians(pitch), glm::vec3(1, 0, 0)));

    const bool swimming = world->IsWaterAt(glm::dvec3(feet) + glm::dvec3(0, 0.9, 0));
    glm::vec3 move = turn * glm::vec3(side, 0, forward);
    // Forward and side together have length 1.41 and are cut to 1, so diagonals are no faster;
    // shorter input keeps its lower speed.
    if (glm::length(move) > 1.0f) move = glm::normalize(move);
    move *= swimming ? swimSpeed : run ? runSpeed : walkSpeed;
    if (swimming) {
        _fall = jump ? swimSpeed : std::max(_fall - 4.0f * dt, -1.5f);  // sinks slowly, Space swims up
    } else {
        if (_body->isGrounded() && jump) _fall = jumpSpeed;
        _fall = std::max(_fall - 20.0f * dt, -40.0f);
    }
    const std::uint8_t hit = _body->Move((move + glm::vec3(0, _fall, 0)) * dt);
    // Clearing the speed on contact keeps gravity from building up while standing, and a bumped
    // head starts falling at once.
    if ((hit & COLLIDED_BELOW) && _fall < 0) _fall = 0;
    if ((hit & COLLIDED_ABOVE) && _fall > 0) _fall = 0;
}

}  // namespace qs::client
