// The creatures that fight like players — cannibals and skeletons, twins that differ in two points
// only (network_cannibal.h, network_skeleton.h). They carry a melee weapon or a bow, strike close
// up, shoot arrows from range, swim, see players within a field of view (terrain hides them), and
// turn on a player who fires a gun nearby. The hand display and sounds run on every copy; the
// rest on the server.
#pragma once

#include "game/creatures/network_mob.h"
#include "game/player/weapon.h"
#include "voxel/item_definition.h"

#include <glm/vec3.hpp>

#include <map>
#include <string>
#include <vector>

namespace qs {
class GameObject;
}

namespace qs::game {

class NetworkArmedHumanoid : public NetworkMob {
public:
    static constexpr float SIGHT_ANGLE = 80;        // degrees either side of straight ahead
    static constexpr float EYE_HEIGHT = 1.8f;       // units above the feet
    static constexpr float TARGET_RAISE = 1;        // units above a target's feet it aims at
    static constexpr float SIGHT_RADIUS = 1;        // units: the sphere cast along the sight line
    static constexpr float NEAR_ENGAGE = 5;         // units: a player this close is fought, seen or not
    static constexpr float STRIKE_REACH_SQUARED = 8;  // squared units: close enough to strike
    static constexpr float HEARING_SQUARED = 2500;  // squared units: gunshots heard this close
    static constexpr float SWIM_CHECK_STEP = 1;     // units moved between two looks for water
    static constexpr float ARROW_DISPLAY_TURN = -105;  // degrees about the hand's vertical
    static constexpr std::size_t SIGHT_HITS = 20;

    // --- configuration (template)
    std::vector<const voxel::ItemDefinition*> allowedMeleeWeapons;  // one is drawn at start
    const voxel::ItemDefinition* rangedWeapon = nullptr;           // the catalogue's "Bow" when unset
    std::int32_t meleeBluntDamage = 20;  // with nothing in hand
    float meleeAttackDelay = 2;          // seconds, with nothing in hand
    std::string Arrow;                   // the networked arrow shot from range
    std::string ArrowDisplay;            // the arrow shown in the hand while the bow is drawn
    int sightLayerMask = 0;              // layers of the players' hit boxes

    // --- state
    const voxel::ItemDefinition* meleeWeaponItem = nullptr;
    const voxel::ItemDefinition* currentItem = nullptr;
    Handle<GameObject> currentItemGameObject;
    WeaponType currentWeaponType = WeaponType::None;

    // --- synchronised state (after the base's); declaration order is the wire order
    net::SyncField<voxel::ItemCategory> currentItemCategory{this, voxel::ItemCategory::General};
    net::SyncField<std::string> currentItemName{this, ""};

    Transform* rightHand = nullptr;     // the bone named "Biped R Hand"
    std::map<std::string, Handle<GameObject>> weaponsGameObjects;
    GameObject* bowGameObject = nullptr;  // the child named "Bow"
    Transform* ArrowDirTransform = nullptr;  // "ArrowPointer": arrows leave from it
    Transform* ArrowDirection = nullptr;     // the arrow model in the hand
    double lastAttackTime = 0;           // game time of the last shot or strike
    std::int32_t currentWeaponDamage = 10;
    float currentWeaponHitDelay = 0;
    bool isSwimming = false;
    glm::vec3 lastSwimPosition{0.0f};

    void InitMob() override;
    void ManageState() override;
    void Disengage(ILivingEntity* entity) override { DropTargetAndGoHome(entity); }
    void NotifyLoudSound(const glm::vec3& soundSourcePosition, ILivingEntity* shooter) override;

    // Server: an item (or nothing) in hand; a change restarts the shot delay.
    void SetHandItem(const voxel::ItemDefinition* item);
    void ShowHandGameObject();
    void CheckSwimming();
    bool PlayerInLOS(IPlayer& player, float maxDistance);

    const net::RemoteCallTable* RemoteCalls() const override;
    void RpcShowWeapon(std::int32_t itemCategory, std::string itemObjName);

protected:
    // The two points in which the twins differ.
    virtual bool StrikesNow() const = 0;         // whether a strike may start this tick
    virtual bool BlowLandsAnyDistance() const = 0;  // whether the delayed blow needs CheckDistance

    void RegisterAnimationEvents() override;

private:
    // The target point and its squared distance; false (and home again) when the target is gone,
    // dead or out of reach.
    bool TargetStillEngaged(glm::vec3& point, float& d2);
    void EngageMelee();
    void EngageRange();
    void Strike();
    void ShootArrow(const glm::vec3& targetPoint);
    void DelayedBlow();
    void HideHandObject();
    void ShowItem(voxel::ItemCategory category, const std::string& name);
    void FaceTowards(const glm::vec3& point);
    glm::vec3 TargetPoint() const;
};

}  // namespace qs::game
