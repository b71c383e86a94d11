// The contract of everything that can be hit (players and creatures): the damage routing of the
// world state talks to victims and attackers only through it.
#pragma once

#include <glm/vec3.hpp>

#include <string>

namespace qs {
class Transform;
}

namespace qs::game {

class ILivingEntity {
public:
    virtual ~ILivingEntity() = default;

    // `attacker` may be null (nobody to blame, such as a fall).
    virtual void ReceiveDamage(ILivingEntity* attacker, int damage) = 0;
    virtual bool isAlive() const = 0;
    virtual float GetHealthPercentage() const = 0;
    virtual Transform& GetTransform() = 0;
    virtual void IncreaseScore(int amount) = 0;
    virtual void Disengage(ILivingEntity* target) = 0;
    virtual std::string GetScreenName() const = 0;
    virtual int GetScoreByHit() const = 0;
    virtual int GetScoreByKill() const = 0;
};

// What the world needs of a creature beyond being hittable: it hears gunshots and explosions.
class ICreature : public ILivingEntity {
public:
    virtual void NotifyLoudSound(const glm::vec3& position, ILivingEntity* source) = 0;
};

}  // namespace qs::game
