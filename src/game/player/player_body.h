// The character's body on every copy: the bones and parts the other pieces of the player use
// (right hand, bow, the arrow shown on it and its muzzle, the spine turned with the look), its
// animator, audio source and controllers, and the main camera on the local player. Found once,
// at the first frame.
#pragma once

#include "engine/audio/audio_clip.h"

#include <glm/vec3.hpp>

#include <string>

namespace qs {
class Animator;
class AudioSource;
class CharacterController;
class GameObject;
class Transform;
}  // namespace qs
namespace qs::net {
class NetworkAnimator;
}
namespace qs::voxel {
class FirstPersonController;
}

namespace qs::game {

class NetworkPlayer;

// The template's parts of the body; null ones are found by name or left out.
struct PlayerBodySettings {
    GameObject* bowGameObject = nullptr;  // else the first child named "Bow"
    Transform* head = nullptr;
    Transform* hat = nullptr;
    Transform* hair = nullptr;
    Transform* cameraRotationAnchor = nullptr;  // the camera's pivot, the eye
    Transform* cameraAnchor = nullptr;          // the camera's mount
    Transform* spine = nullptr;                 // else the last child named "Biped Spine1"
    std::string ArrowDisplay;                   // template of the arrow shown on the drawn bow
};

class PlayerBody {
public:
    static constexpr float EYE_HEIGHT = 1.6f;  // metres above the feet, without a camera pivot

    // Every copy's character set-up; `isLocal` adds what only the owner's view needs.
    void Initialize(NetworkPlayer& player, const PlayerBodySettings& settings);
    void SetUpLocal(NetworkPlayer& player);

    const PlayerBodySettings& settings() const { return _settings; }
    Animator* animator() const { return _animator; }
    net::NetworkAnimator* networkAnimator() const { return _networkAnimator; }
    AudioSource* audio() const { return _audio; }
    CharacterController* controller() const { return _controller; }
    voxel::FirstPersonController* firstPerson() const { return _firstPerson; }
    Transform* camera() const { return _camera; }  // the main camera's transform, when there is one
    Transform* rightHand() const { return _rightHand; }
    GameObject* bow() const { return _settings.bowGameObject; }
    Transform* arrowDirection() const { return _arrowDirection; }  // the arrow on the drawn bow
    Transform* arrowDirTransform() const { return _arrowDirTransform; }  // its muzzle
    Transform* spine() const { return _spine; }
    Transform* spineRotationSync() const { return _spineRotationSync; }

    // Where the eye is: the camera pivot, else a standing height above the feet.
    glm::vec3 EyePosition(const Transform& root) const;
    void SetTrigger(const char* name) const;
    void PlayOnce(const AudioClipRef& clip) const;
    void ShowArrow(bool shown) const;

private:
    PlayerBodySettings _settings;
    Animator* _animator = nullptr;
    net::NetworkAnimator* _networkAnimator = nullptr;
    AudioSource* _audio = nullptr;
    CharacterController* _controller = nullptr;
    voxel::FirstPersonController* _firstPerson = nullptr;
    Transform* _camera = nullptr;
    Transform* _rightHand = nullptr;
    Transform* _arrowDirection = nullptr;
    Transform* _arrowDirTransform = nullptr;
    Transform* _spine = nullptr;
    Transform* _spineRotationSync = nullptr;
};

}  // namespace qs::game
