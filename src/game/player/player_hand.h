// The item in the character's right hand as this copy shows it: the item and its weapon type,
// its model (made once per item name, then only shown and hidden), the muzzle a shot's flash
// starts from, and the upper body's lean for the weapon. Every copy has one; the owner's client
// chooses the item, the others follow the server.
#pragma once

#include "game/player/weapon.h"
#include "voxel/item_definition.h"

#include <glm/vec3.hpp>

#include <map>
#include <string>

namespace qs {
class GameObject;
class Transform;
}  // namespace qs

namespace qs::game {

class NetworkPlayer;
class PlayerBody;

class PlayerHand {
public:
    // `handVoxel`: the item whose model stands for any block held in the hand.
    void Attach(NetworkPlayer& player, const PlayerBody& body, const voxel::ItemDefinition* handVoxel);

    const voxel::ItemDefinition* item() const { return _item; }
    WeaponType weaponType() const { return _weaponType; }
    Transform* weaponTip() const { return _weaponTip; }
    GameObject* model() const { return _model; }
    std::size_t modelsMade() const { return _models.size(); }
    const glm::vec3& spineAdjustment() const { return _spineAdjustment; }
    void SetSpineAdjustment(const glm::vec3& degrees) { _spineAdjustment = degrees; }

    // Shows `item` (none: an empty hand); answers whether the hand changed to it.
    void Show(const voxel::ItemDefinition* item);
    void Hide();
    void ShowHandGameObject();
    void UpdateHandVoxelTextures(const std::string& voxelTypeName);

private:
    NetworkPlayer* _player = nullptr;
    const PlayerBody* _body = nullptr;
    const voxel::ItemDefinition* _handVoxel = nullptr;
    const voxel::ItemDefinition* _item = nullptr;
    WeaponType _weaponType = WeaponType::None;
    GameObject* _model = nullptr;
    std::map<std::string, GameObject*> _models;  // by item name
    Transform* _weaponTip = nullptr;
    glm::vec3 _spineAdjustment{0, -90, -90};  // degrees
};

}  // namespace qs::game
