#include "game/player/player_body.h"

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/physics/character_controller.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/runtime.h"
#include "game/player/humanoid_rig.h"
#include "game/player/network_player.h"
#include "net/network_animator.h"
#include "net/network_transform.h"
#include "voxel/player/first_person_controller.h"

#include <functional>

namespace qs::game {
namespace {

// Pre-order walk of a transform and its descendants.
void Walk(Transform& t, const std::function<void(Transform&)>& visit) {
    visit(t);
    for (Transform* child : t.children()) Walk(*child, visit);
}

}  // namespace

void PlayerBody::Initialize(NetworkPlayer& player, const PlayerBodySettings& settings) {
    _settings = settings;
    Runtime& r = player.runtime();
    GameObject& o = player.gameObject();
    if (Camera* main = Camera::Main(r)) _camera = &main->transform();
    _firstPerson = o.GetComponentInChildren<voxel::FirstPersonController>(true);
    if (!o.GetComponent<AudioSource>()) o.AddComponent<AudioSource>().spatialBlend = 1;
    _audio = o.GetComponent<AudioSource>();
    _animator = o.GetComponentInChildren<Animator>(true);
    _networkAnimator = o.GetComponent<net::NetworkAnimator>();
    if (_animator) _animator->applyRootMotion = false;
    _controller = o.GetComponent<CharacterController>();

    Walk(o.transform(), [this](Transform& t) {
        const std::string& name = t.gameObject().name();
        if (!_rightHand && name == "Biped R Hand") _rightHand = &t;
        if (!_settings.bowGameObject && name == "Bow") {
            _settings.bowGameObject = &t.gameObject();
            _settings.bowGameObject->SetActive(false);
        }
    });
    auto* rig = o.GetComponentInChildren<HumanoidRig>(true);
    if (!_rightHand && rig) _rightHand = rig->rightHand;
    Transform& hand = _rightHand ? *_rightHand : o.transform();
    GameObject* arrow = nullptr;
    const std::string& templ = _settings.ArrowDisplay;
    if (!templ.empty() && r.templates().Has(templ))
        arrow = r.templates().Instantiate(templ, o.scene(), hand.position(), hand.rotation(), &hand);
    if (!arrow) {
        arrow = &o.scene().CreateObject("ArrowDisplay", &hand);
        arrow->transform().SetLocalPosition({0, 0, 0});
        arrow->transform().SetLocalRotation({1, 0, 0, 0});
    }
    _arrowDirection = &arrow->transform();
    _arrowDirection->Rotate({0, -105, 0});
    arrow->SetActive(false);
    _arrowDirTransform = &o.scene().CreateObject("ArrowPointer", _arrowDirection).transform();
    _spine = _settings.spine;
    Walk(o.transform(), [this](Transform& t) {
        if (t.gameObject().name() == "Biped Spine1") _spine = &t;
    });
    if (!_spine && rig) _spine = rig->chest;
    _spineRotationSync = _spine;
    for (net::NetworkTransform* sync : o.GetComponents<net::NetworkTransform>())
        if (sync->target) _spineRotationSync = sync->target;
}

void PlayerBody::SetUpLocal(NetworkPlayer&) {
    // Body parts the own camera must not see still cast their shadows.
    for (Transform* part : {_settings.head, _settings.hat, _settings.hair})
        if (auto* renderer = part ? part->gameObject().GetComponent<Renderer>() : nullptr)
            renderer->shadowCastingMode = ShadowCastingMode::ShadowsOnly;
    if (_settings.cameraAnchor && _camera) {
        _camera->SetParent(_settings.cameraAnchor, false);
        _camera->SetLocalPosition({0, 0, 0});
        _camera->SetLocalRotation({1, 0, 0, 0});
    }
    if (_animator && _animator->HasParameter(Animator::StringToHash("IsFPS"))) _animator->SetBool("IsFPS", true);
}

glm::vec3 PlayerBody::EyePosition(const Transform& root) const {
    if (_settings.cameraRotationAnchor) return _settings.cameraRotationAnchor->position();
    return root.position() + glm::vec3(0, EYE_HEIGHT, 0);
}

void PlayerBody::SetTrigger(const char* name) const {
    if (_networkAnimator) _networkAnimator->SetTrigger(name);
}

void PlayerBody::PlayOnce(const AudioClipRef& clip) const {
    if (clip && _audio) _audio->PlayOneShot(clip);
}

void PlayerBody::ShowArrow(bool shown) const {
    if (_arrowDirection) _arrowDirection->gameObject().SetActive(shown);
}

}  // namespace qs::game
