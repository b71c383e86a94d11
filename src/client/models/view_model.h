// The local player's right arm and what it holds, as the player sees them in first person: the
// arm's boxes from the body's own model, the held item's from the models in its hand. The pose
// follows what is held (a blade raised, a firearm levelled at the crosshair, the bow held drawn
// with an arrow on the string), swings with a blow, kicks back with a shot, bobs as the body
// walks, and rises into view when the item changes. Placed in the eye's own space, so it is drawn
// in a depth range of its own and never sinks into a wall.
#pragma once

#include "engine/object.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace qs {
class Animator;
class BoxModel;
class Renderer;
class Runtime;
struct ModelBox;
}

namespace qs::client {

struct ViewCamera;

enum class HeldKind { Hand, OneHanded, Pistol, Musket, Bow };

// Where the arm and the held item are, in the eye's space (x right, y up, z forward, metres).
struct ViewPose {
    glm::vec3 hand{0.3f, -0.3f, 0.5f};  // the grip
    glm::quat item{1, 0, 0, 0};         // turns the held model (whose +z runs along it)
    glm::vec3 arm{0, 1, 0};             // unit, from the shoulder toward the hand
    float bowDraw = 0;                  // 0: the string at rest .. 1: pulled fully back
    bool arrowOnString = false;
};

struct ViewState {
    HeldKind kind = HeldKind::Hand;
    float attack = -1;  // 0..1 through a blow or a shot; -1: none
    float speed = 0;    // metres per second the body walks
    float walkPhase = 0;  // radians
    float raise = 1;      // 0: the item just changed (out of view below) .. 1: held up
};

class ViewModel {
public:
    static constexpr float ARM_LENGTH = 0.62f;  // shoulder to hand of our humanoid models

    static ViewPose PoseFor(const ViewState& state);

    using Emit = std::function<void(const Renderer* renderer, const ModelBox& box, const glm::mat4& boxWorld)>;
    // Emits every box of the arm and the held item for this frame, in world space (the eye's
    // space placed at the camera). `dt` advances the walk bob and the raise of a new item.
    void Collect(Runtime& runtime, const Renderer& body, const ViewCamera& camera, float dt, const Emit& emit);

private:
    HeldKind KindHeld(const Animator* animator, const std::vector<const Renderer*>& held) const;

    float _walkPhase = 0;
    float _raise = 1;
    std::vector<const Renderer*> _lastHeld;
    std::shared_ptr<const BoxModel> _arrow;  // put on the string of a drawn bow
};

}  // namespace qs::client
