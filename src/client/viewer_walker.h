// The first-person walker of the world viewer: walks (W/A/S/D, faster with Shift), looks with the
// mouse, jumps with Space, swims in water, on the engine's character controller, driven by the
// voxel world's input state. A stand-in until the game's first-person controller exists.
#pragma once

#include "engine/component.h"

#include <glm/vec3.hpp>

namespace qs {
class CharacterController;
}
namespace qs::voxel {
class VoxelWorld;
}

namespace qs::client {

class ViewerWalker : public Component {
public:
    float walkSpeed = 4.5f;      // metres per second
    float runSpeed = 8;          // metres per second, with Shift
    float jumpSpeed = 6.5f;      // metres per second upward at take-off
    float swimSpeed = 3;         // metres per second
    float lookDegrees = 1.0f;    // degrees per look unit of the input state
    float eyeHeight = 1.6f;      // metres above the feet
    float yaw = 0, pitch = 0;    // degrees

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    Transform* eye() const { return _eye; }

private:
    CharacterController* _body = nullptr;
    Transform* _eye = nullptr;
    float _fall = 0;  // vertical speed, metres per second
};

}  // namespace qs::client
