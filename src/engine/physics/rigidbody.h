// A body the physics world moves: gravity, velocity, forces, impulses and torque, colliding with
// voxels and colliders through the colliders on its object and its children. A kinematic body is
// moved only by code (it still pushes dynamic bodies and raises triggers and contacts).
#pragma once

#include "engine/component.h"
#include "engine/physics/physics_types.h"

namespace qs {

class Rigidbody : public Component {
public:
    float mass = 1.0f;          // kg
    float drag = 0.0f;          // fraction of velocity lost per second
    float angularDrag = 0.05f;  // fraction of angular velocity lost per second
    float bounciness = 0.0f;    // 0 stops along a contact normal, 1 bounces back fully
    float friction = 0.4f;      // share of the normal impulse that brakes sliding
    bool useGravity = true;
    bool isKinematic = false;
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;
    glm::vec3 velocity{0.0f};         // units per second
    glm::vec3 angularVelocity{0.0f};  // radians per second about world axes

    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    // Kinematic bodies: move there in the next physics step (contacts and triggers follow).
    void MovePosition(const glm::vec3& position);
    void MoveRotation(const glm::quat& rotation);

    glm::vec3 position() const;
    glm::quat rotation() const;
    bool IsSleeping() const { return _sleeping; }
    void WakeUp();
    void Sleep();

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    float InverseMass() const { return isKinematic || mass <= 0 ? 0.0f : 1.0f / mass; }

    glm::vec3 _force{0.0f};   // accumulated for the next step (N)
    glm::vec3 _torque{0.0f};  // accumulated for the next step (N·m)
    bool _hasMove = false, _hasTurn = false;
    glm::vec3 _movePosition{0.0f};
    glm::quat _moveRotation{1, 0, 0, 0};
    bool _sleeping = false;
    float _stillTime = 0;  // seconds spent nearly motionless
    int _slot = -1;
};

}  // namespace qs
