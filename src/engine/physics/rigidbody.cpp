/*
 * Turns pushes on a body into either instant velocity changes or sums held for the next physics
 * step, and registers the body with its runtime's physics world while enabled. Calls that push or
 * move a body also wake it, so a resting body responds. Pose targets are only stored here;
 * position and rotation read straight from the transform.
 */
#include "engine/physics/rigidbody.h"

#include "engine/game_object.h"
#include "engine/physics/physics_world.h"
#include "engine/runtime.h"

#include <cmath>

namespace qs {

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
    if (!std::isfinite(force.x) || !std::isfinite(force.y) || !std::isfinite(force.z)) {
        runtime().log().Warning("Rigidbody.AddForce ignored a non-finite force on {}", gameObject().name());
        return;
    }
    WakeUp();
    // A mass of zero or less gives 0 here, so an impulse leaves velocity unchanged instead of
    // dividing by zero.
    float invMass = mass > 0 ? 1.0f / mass : 0.0f;
    switch (mode) {
        case ForceMode::Force: _force += force; break;
        // Multiplying by mass lets accelerations share one sum with forces: 3 units/s² on a 2 kg
        // body adds 6 N.
        case ForceMode::Acceleration: _force += force * mass; break;
        case ForceMode::Impulse: velocity += force * invMass; break;
        case ForceMode::VelocityChange: velocity += force; break;
    }
}

void Rigidbody::AddRelativeForce(const glm::vec3& force, ForceMode mode) { AddForce(rotation() * force, mode); }

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
    if (!std::isfinite(torque.x) || !std::isfinite(torque.y) || !std::isfinite(torque.z)) {
        runtime().log().Warning("Rigidbody.AddTorque ignored a non-finite torque on {}", gameObject().name());
        return;
    }
    WakeUp();
    // The inertia of a unit-sized solid body of this mass stands in for the real tensor.
    float inertia = mass > 0 ? mass / 6.0f : 0.0f;
    // With mass 1 the inertia is 1/6, so an angular impulse of 1 adds 6 radians per second.
    float invInertia = inertia > 0 ? 1.0f / inertia : 0.0f;
    switch (mode) {
        case ForceMode::Force: _torque += torque; break;
        case ForceMode::Acceleration: _torque += torque * inertia; break;
        case ForceMode::Impulse: angularVelocity += torque * invInertia; break;
        case ForceMode::VelocityChange: angularVelocity += torque; break;
    }
}

void Rigidbody::MovePosition(const glm::vec3& position) {
    // A second call before the step overwrites the first target.
    _movePosition = position;
    _hasMove = true;
    WakeUp();
}

void Rigidbody::MoveRotation(const glm::quat& rotation) {
    _moveRotation = glm::normalize(rotation);
    _hasTurn = true;
    WakeUp();
}

glm::vec3 Rigidbody::position() const { return transform().position(); }
glm::quat Rigidbody::rotation() const { return transform().rotation(); }

void Rigidbody::WakeUp() {
    _sleeping = false;
    _stillTime = 0;
}

void Rigidbody::Sleep() {
    _sleeping = true;
    velocity = angularVelocity = glm::vec3(0.0f);
}

void Rigidbody::OnEnable() { PhysicsWorld::Of(runtime()).Register(*this); }
void Rigidbody::OnDisable() { PhysicsWorld::Of(runtime()).Unregister(*this); }

}  // namespace qs
