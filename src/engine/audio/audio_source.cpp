/*
 * Keeps playback as plain state: Play and Stop change the flag and time, while one-shots wait in a
 * list until TakeOneShots empties it. OnDisable drains that same list into the render effects, so
 * no request is handed over twice.
 */
#include "engine/audio/audio_source.h"

#include "engine/render/render_effects.h"
#include "engine/runtime.h"
#include "engine/transform.h"

namespace qs {

void AudioSource::Awake() {
    if (playOnAwake) Play();
}

void AudioSource::Play() {
    _playing = clip != nullptr;
    _time = 0;
    ++_playSerial;
}

void AudioSource::OnDisable() {
    Stop();
    if (_oneShots.empty()) return;
    RenderEffects& effects = RenderEffects::Of(runtime());
    for (auto& [shot, scale] : TakeOneShots()) effects.PlaySoundAt(shot, transform().position(), volume * scale);
}

void AudioSource::Stop() {
    _playing = false;
    _time = 0;
}

void AudioSource::PlayOneShot(AudioClipRef oneShot, float volumeScale) {
    if (!oneShot) return;
    // A source nobody drains (headless) must not grow without bound.
    constexpr std::size_t MAX_PENDING = 32;
    // The oldest request makes room, so the latest 32 are kept.
    if (_oneShots.size() >= MAX_PENDING) _oneShots.erase(_oneShots.begin());
    _oneShots.emplace_back(std::move(oneShot), volumeScale);
}

std::vector<std::pair<AudioClipRef, float>> AudioSource::TakeOneShots() { return std::exchange(_oneShots, {}); }

}  // namespace qs
