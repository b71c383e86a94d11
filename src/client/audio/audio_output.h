// Plays the engine's audio sources through OpenAL: every AudioSource in the scenes gets an AL
// source that follows its clip, volume, pitch, loop and play state; spatial sources are heard in
// 3D from the AudioListener (or the camera); one-shots and the world's positional sound requests
// play on a small pool of spare sources; under water all of it sounds muffled. Without a sound
// device everything stays silent.
#pragma once

#include "engine/audio/audio_source.h"
#include "engine/object.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <string>
#include <unordered_map>
#include <vector>

namespace qs {
class Log;
class Runtime;
}

namespace qs::client {

struct AudioSettings {
    std::string soundsFolder;  // WAV files by clip name; empty: <assets>/sounds
    float masterVolume = 1;    // 0..1
    int oneShotVoices = 16;    // one-shots that may sound at once
};

class AudioOutput {
public:
    AudioOutput(Log& log, AudioSettings settings);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool available() const { return _context != nullptr; }
    // Brings every AL source in line with the audio sources of `runtime`'s scenes. `ear` is used
    // when no AudioListener exists.
    void Update(Runtime& runtime, const glm::vec3& earPosition, const glm::quat& earRotation);
    // A positional one-shot, e.g. a block breaking.
    void PlayAt(const std::string& clip, const glm::vec3& position, float volume = 1);
    // Under water everything sounds muffled: high tones cut and quieter (a low-pass filter on
    // every source where the device has one, else only quieter).
    void SetUnderwater(bool underwater);
    bool underwater() const { return _underwater; }
    bool filtered() const { return _lowPass != 0; }  // the device muffles with a filter
    // AL buffer of a clip, loading it on first use; 0 when the file is missing or unreadable.
    unsigned Buffer(const std::string& clip);
    int activeVoices() const;
    int muffledVoices() const;  // playing with the under-water filter on

private:
    struct Voice {
        unsigned source = 0;
        Handle<AudioSource> owner;
        std::uint32_t serial = 0;
        std::string clip;
    };
    unsigned SpareSource();
    void Apply(Voice& v, AudioSource& s);
    void Muffle(unsigned source, float& gain) const;
    void MakeLowPass();

    Log& _log;
    AudioSettings _settings;
    void* _device = nullptr;   // ALCdevice
    void* _context = nullptr;  // ALCcontext
    std::unordered_map<std::string, unsigned> _buffers;  // 0 remembers a missing clip
    std::unordered_map<const AudioSource*, Voice> _voices;
    std::vector<unsigned> _oneShots;
    bool _underwater = false;
    unsigned _lowPass = 0;  // EFX filter; 0 where the device has none
    // Sources the device took the filter on for (it cannot be read back from a source).
    mutable std::unordered_map<unsigned, bool> _muffled;
};

}  // namespace qs::client
