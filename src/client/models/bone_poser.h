// Poses the bones of box models from their object's Animator, procedurally, because our models
// carry no keyframes: legs and arms swing with "Speed" (or, without that parameter, with how fast
// the object moves), an arm strikes in attack states, the body recoils in hit states, falls over
// in death states, lies forward while swimming; tails sway and wings flap; a chest's lid swings up
// in its "Open" state, stays up in "Opened" and swings down in "Close". Bones are recognised
// by name ("L Thigh", "R UpperArm", "Leg FL", "Tail", "Wing", "Jaw", ...). The pose is laid on
// top of each bone's rotation for drawing and taken off again afterwards, so it never drifts and
// a bone the game turns (a player's spine following the look) keeps the game's turn.
#pragma once

#include "engine/object.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qs {
class Renderer;
class Transform;
class Animator;
}

namespace qs::client {

class BonePoser {
public:
    void Pose(Renderer& renderer, float dt);
    // Puts back the rotations the bones had before the last Pose of `renderer`.
    void Restore(Renderer& renderer);
    // How far through dying the last Pose found `renderer` (0..1, staying 1 once dead); -1 alive.
    float DeathOf(const Renderer& renderer) const;
    // A lying body's way to the ground: metres it has come down so far toward `toGround` (how far
    // its lowest point is above the ground under it), falling through air and sinking slowly
    // through water. Back to 0 once it lives again.
    float Settle(const Renderer& renderer, float toGround, bool throughWater, float dt);
    static constexpr float SINK_SPEED = 0.6f;  // metres per second a body sinks through water
    // Drops the memory of renderers that are gone.
    void Forget();

    // The pose rules, pure so they can be tested: euler degrees added to a bone's rest rotation.
    struct Inputs {
        float speed = 0;    // metres per second
        float phase = 0;    // walk cycle, radians
        float attack = -1;  // 0..1 through an attack, -1 when not attacking
        float hit = -1;     // 0..1 through a hit reaction
        float death = -1;   // 0..1 through dying (stays 1 once dead)
        bool swimming = false;
        float open = -1;     // 0..1 through a lid's opening (stays 1 once open), -1 when not opening
        float closing = -1;  // 0..1 through its closing
        float time = 0;     // seconds, for idle motion
    };
    static glm::vec3 Offset(const std::string& bone, const Inputs& in);

private:
    struct State {
        Handle<Renderer> renderer;
        glm::vec3 lastPosition{0.0f};
        float phase = 0;
        float time = 0;
        bool seen = false;
        float death = -1;
        float drop = 0, fallSpeed = 0;  // metres down so far, metres per second
        std::vector<std::pair<Transform*, glm::quat>> before;  // bones' local rotations under the pose
    };
    std::unordered_map<const Renderer*, State> _states;
};

}  // namespace qs::client
