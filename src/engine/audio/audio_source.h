// A component that plays clips: a looping or one-off main clip with volume, plus one-shot sounds
// on top. Plain state that the client's audio output follows each frame; on a headless process
// it is still kept, so game logic (fades, toggles) behaves and can be tested the same everywhere.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/component.h"

#include <cstdint>
#include <vector>

namespace qs {

class AudioSource : public Component {
public:
    AudioClipRef clip;
    float volume = 1;        // 0..1
    float pitch = 1;
    bool loop = false;
    bool playOnAwake = false;
    float spatialBlend = 0;  // 0: flat (2D), 1: fully positional (3D)
    float minDistance = 1, maxDistance = 50;  // metres, for positional sources

    void Awake() override;
    // Stops the main clip. One-shots not yet taken by an output go on to the render effects'
    // queue at this position, so a sound asked for by an object that is destroyed or switched off
    // in the same frame (an item picked up, a bomb going off) is still heard.
    void OnDisable() override;

    void Play();
    void Stop();
    bool isPlaying() const { return _playing; }
    // Seconds since Play, as far as an audio output has played it (0 on a headless process).
    float time() const { return _time; }
    void PlayOneShot(AudioClipRef oneShot, float volumeScale = 1);

    // For the output: incremented at every Play, so a restart is seen even within one frame.
    std::uint32_t playSerial() const { return _playSerial; }
    // One-shots requested since the output last took them.
    std::vector<std::pair<AudioClipRef, float>> TakeOneShots();
    // Called by the output when a non-looping clip has finished.
    void MarkFinished() { _playing = false; }
    void SetPlayedTime(float seconds) { _time = seconds; }

private:
    bool _playing = false;
    float _time = 0;
    std::uint32_t _playSerial = 0;
    std::vector<std::pair<AudioClipRef, float>> _oneShots;
};

// Marks the object whose position and orientation positional sounds are heard from.
class AudioListener : public Component {};

}  // namespace qs
