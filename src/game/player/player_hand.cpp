#include "game/player/player_hand.h"

#include "engine/game_object.h"
#include "engine/render/renderer.h"
#include "engine/runtime.h"
#include "game/objects/network_item.h"
#include "game/player/network_player.h"
#include "game/player/player_body.h"
#include "voxel/content_catalogue.h"

namespace qs::game {

void PlayerHand::Attach(NetworkPlayer& player, const PlayerBody& body, const voxel::ItemDefinition* handVoxel) {
    _player = &player;
    _body = &body;
    _handVoxel = handVoxel;
}

void PlayerHand::Hide() {
    if (_model) _model->SetActive(false);
    if (_body) _body->ShowArrow(false);
}

void PlayerHand::Show(const voxel::ItemDefinition* item) {
    Hide();
    _item = item;
    _weaponType = Weapon::GetWeaponType(item);
    if (item) ShowHandGameObject();
}

void PlayerHand::ShowHandGameObject() {
    if (!_item || !_player || !_body) return;
    if (WeaponTypeExtensions::IsBow(_weaponType)) {
        _model = _body->bow();
        if (_model) _model->SetActive(true);
        _body->ShowArrow(true);
        _weaponTip = _model ? &_model->transform() : nullptr;
        return;
    }
    const std::string& name = _item->name;
    GameObject* model = nullptr;
    if (auto it = _models.find(name); it != _models.end()) {
        model = it->second;
        if (model) model->SetActive(true);
    } else {
        Runtime& r = _player->runtime();
        const bool block = _item->category == voxel::ItemCategory::Voxel;
        const voxel::ItemDefinition* source = block ? _handVoxel : _item;
        const std::string& templ = source ? source->handModelTemplate : std::string();
        if (!templ.empty() && r.templates().Has(templ)) {
            Transform& hand = _body->rightHand() ? *_body->rightHand() : _player->transform();
            model = r.templates().Instantiate(templ, _player->gameObject().scene(), hand.position(), hand.rotation(), &hand);
            if (model) {
                model->transform().SetLocalPosition({0, 0, 0});
                model->transform().SetLocalRotation({1, 0, 0, 0});
            }
        }
        _models[name] = model;
    }
    _model = model;
    if (!model) {
        _weaponTip = nullptr;
        return;
    }
    _weaponTip = model->transform().FindDeep("PistolTip");
    if (!_weaponTip) _weaponTip = model->transform().FindDeep("MusketTip");
    if (!_weaponTip) _weaponTip = &model->transform();
    if (_item->category == voxel::ItemCategory::Voxel) UpdateHandVoxelTextures(name);
}

void PlayerHand::UpdateHandVoxelTextures(const std::string& voxelTypeName) {
    if (voxelTypeName.empty() || !_model || !_player) return;
    auto* renderer = _model->GetComponentInChildren<Renderer>(true);
    const voxel::VoxelDefinition* voxel = voxel::ContentCatalogue::Of(_player->runtime()).Voxel(voxelTypeName);
    if (renderer && voxel) renderer->material().mainTexture = NetworkItem::IconTexture(voxel->icon);
}

}  // namespace qs::game
