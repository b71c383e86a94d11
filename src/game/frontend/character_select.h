// The character carousel of the lobby: the crew's models stand on a turntable that turns 40
// degrees a step, the Left and Right Arrow keys (or the screen's arrows) step through them, the
// models play idle moves at random and each step plays a voice line. Confirming shows the main
// menu. The choice is what the client asks the server for when it joins.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qs {
class Animator;
class AudioSource;
class GameObject;
class Runtime;
class Transform;
}  // namespace qs

namespace qs::ui {
class Text;
}

namespace qs::game {

class CharacterSelect : public Component {
public:
    static constexpr float STEP_DEGREES = 40;     // the turntable's turn per step
    static constexpr float TURN_PER_FRAME = 1;    // degrees the turntable moves toward its target a frame

    // The chosen model's index, per runtime (one player per process).
    static std::int32_t SelectedCharacter(Runtime& runtime);
    static void SetSelectedCharacter(Runtime& runtime, std::int32_t index);

    Handle<GameObject> charactersRoot;  // the turntable; its children are the models, in order
    float degrees = 0;                 // the turntable's target turn about the vertical
    Handle<GameObject> mainMenu;       // shown on confirm
    AudioClipRef buttonHighlight, buttonClick;
    std::vector<AudioClipRef> piratePhrases;  // voice lines of models 2 and up
    std::vector<AudioClipRef> navyPhrases;    // voice lines of models 0 and 1
    std::int32_t randomAction = 0;            // the last idle move drawn
    Handle<ui::Text> caption;                 // names the model in front
    std::vector<std::string> captionKeys;     // localisation keys of the models' names, in order

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

    void NextCharacter();
    void PreviousCharacter();
    void SelectCharacter();
    void OnHover();
    int modelCount() const { return static_cast<int>(_animators.size()); }
    const std::vector<Animator*>& animators() const { return _animators; }

private:
    void PlaySoundEffect();
    void ShowCaption();
    Routine AnimatePirates();
    void Play(const AudioClipRef& clip);

    std::vector<Animator*> _animators;  // thisAnimators: one per model, in scene order
    Handle<AudioSource> _audio;
    RoutineHandle _animation;
};

}  // namespace qs::game
