#include "game/frontend/character_select.h"

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/game_object.h"
#include "engine/input/input_state.h"
#include "engine/localization.h"
#include "engine/ui/text.h"
#include "engine/runtime.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace qs::game {
namespace {

struct SelectedCharacterSlot {
    std::int32_t index = 0;
};

}  // namespace

std::int32_t CharacterSelect::SelectedCharacter(Runtime& runtime) { return runtime.Static<SelectedCharacterSlot>().index; }

void CharacterSelect::SetSelectedCharacter(Runtime& runtime, std::int32_t index) {
    runtime.Static<SelectedCharacterSlot>().index = index;
}

void CharacterSelect::Awake() {
    _animators.clear();
    Transform* root = charactersRoot ? &charactersRoot->transform() : nullptr;
    if (!root) return;
    // Back in the lobby, the model chosen before stands in front again.
    degrees = -STEP_DEGREES * static_cast<float>(SelectedCharacter(runtime()));
    root->SetLocalRotation(glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)));
    for (Transform* child : root->children())
        if (auto* a = child->gameObject().GetComponentInChildren<Animator>(true)) {
            a->fireEvents = false;  // the models only show their moves; nothing listens
            _animators.push_back(a);
        }
}

void CharacterSelect::ShowCaption() {
    const std::int32_t i = SelectedCharacter(runtime());
    if (ui::Text* text = caption.Get(); text && i >= 0 && static_cast<std::size_t>(i) < captionKeys.size())
        text->text = Localization::Of(runtime()).Get(captionKeys[static_cast<std::size_t>(i)]);
}

void CharacterSelect::Start() {
    _audio = GetComponent<AudioSource>();
    _animation = StartCoroutine(AnimatePirates());
    PlaySoundEffect();
}

void CharacterSelect::Update() {
    const auto& input = runtime().Static<InputState>();
    if (input.GetKeyDown(Key::RightArrow)) NextCharacter();
    if (input.GetKeyDown(Key::LeftArrow)) PreviousCharacter();
    if (Transform* root = charactersRoot ? &charactersRoot->transform() : nullptr) {
        // At most a degree a frame toward the target, the short way round.
        const glm::quat target = glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0));
        const glm::quat current = root->localRotation();
        const float angle = glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(current, target)))));
        if (angle <= TURN_PER_FRAME) root->SetLocalRotation(target);
        else root->SetLocalRotation(glm::slerp(current, target, TURN_PER_FRAME / angle));
    }
}

void CharacterSelect::OnDisable() {
    // Not started again when the screen comes back, as the idle moves are the screen's first look.
    if (_animation) StopCoroutine(_animation);
    _animation = {};
}

void CharacterSelect::NextCharacter() {
    const int count = std::max(1, modelCount());
    Runtime& r = runtime();
    SetSelectedCharacter(r, (SelectedCharacter(r) + 1) % count);
    degrees -= STEP_DEGREES;
    PlaySoundEffect();
}

void CharacterSelect::PreviousCharacter() {
    const int count = std::max(1, modelCount());
    Runtime& r = runtime();
    const std::int32_t i = SelectedCharacter(r);
    SetSelectedCharacter(r, i <= 0 ? count - 1 : i - 1);
    degrees += STEP_DEGREES;
    PlaySoundEffect();
}

void CharacterSelect::SelectCharacter() {
    if (GameObject* menu = mainMenu.Get()) menu->SetActive(true);
    Play(buttonClick);
}

void CharacterSelect::OnHover() { Play(buttonHighlight); }

void CharacterSelect::Play(const AudioClipRef& clip) {
    if (AudioSource* a = _audio.Get(); a && clip) a->PlayOneShot(clip);
}

void CharacterSelect::PlaySoundEffect() {
    ShowCaption();
    const std::int32_t i = SelectedCharacter(runtime());
    const std::vector<AudioClipRef>& phrases = i == 0 || i == 1 ? navyPhrases : piratePhrases;
    if (phrases.empty()) return Play(buttonClick);
    Play(phrases[static_cast<std::size_t>(runtime().random().Range(0, static_cast<int>(phrases.size())))]);
}

Routine CharacterSelect::AnimatePirates() {
    for (;;) {
        for (Animator* a : _animators) {
            randomAction = runtime().random().Range(0, 4);
            switch (randomAction) {
            case 0: a->SetFloat("Speed", runtime().random().Value()); break;
            case 1: a->SetTrigger("Attack"); break;
            case 2: a->SetTrigger("Attack2"); break;
            default: a->SetTrigger("Jump"); break;
            }
        }
        co_await WaitForSeconds(static_cast<float>(runtime().random().Range(2, 5)));
    }
}

}  // namespace qs::game
