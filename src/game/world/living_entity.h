// The contracts of everything that can be hit (players and creatures): the world state talks to
// victims, attackers and the players on its board only through them, so the world never needs
// to know the classes that implement them.
#pragma once

#include "voxel/item_definition.h"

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

// What the world needs of a player beyond being hittable: the name it hands out to a nameless
// joiner, the score its board ranks by, the board text it hands back, the victim's life bar
// shown to the player who hit it, and the items it picks up.
class IPlayer : public ILivingEntity {
public:
    virtual void SetScreenName(const std::string& name) = 0;
    virtual int GetScore() const = 0;
    virtual void NotifyTopPlayersChange(const std::string& newTop) = 0;
    virtual void ShowTargetLifebar(Transform& target, float multiplier) = 0;
    // Server: a dropped item reached this player; `name` is the item's wire name.
    virtual void AddItem(int amount, voxel::ItemCategory category, const std::string& name) = 0;
};

// What a player acts on with the interact key: a lying item comes to it, a chest would open.
class IInteractable {
public:
    virtual ~IInteractable() = default;
    // Server: `player` (alive, within reach) acts on this. False when nothing comes of it.
    virtual bool Interact(IPlayer& player) = 0;
};

}  // namespace qs::game
