// Fire-and-forget effects the client shows and plays: particle bursts (style, count, strength,
// colour over lifetime) and one-shot sounds at a position. One queue per runtime:
// `RenderEffects::Of(runtime)`. Only a process that draws collects them (the client switches
// collection on); elsewhere they are counted and dropped, so a headless server never piles up.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/render/material.h"
#include "engine/runtime.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace qs {

class Runtime;

struct GradientKey {
    float time = 0;  // 0..1 over the particle's life
    Color color{1, 1, 1, 1};
};

struct Gradient {
    std::vector<GradientKey> keys;  // sorted by time
    Color Evaluate(float t) const;
};

struct ParticleBurst {
    glm::vec3 position{0.0f};
    int style = 0;        // look of the particles; 0 is the plain burst
    int count = 10;
    float strength = 1;   // initial speed of the particles (units per second)
    Gradient colors;
};

struct OneShotSound {
    AudioClipRef clip;
    glm::vec3 position{0.0f};
    float volume = 1;  // 0..1
};

class RenderEffects {
public:
    static constexpr std::size_t MAX_QUEUED = 4096;  // per kind, between two draws

    static RenderEffects& Of(Runtime& runtime) { return runtime.Static<RenderEffects>(); }

    void SetCollecting(bool on) { _collecting = on; }
    bool collecting() const { return _collecting; }

    void EmitBurst(const ParticleBurst& burst);
    void PlaySoundAt(AudioClipRef clip, const glm::vec3& position, float volume = 1);

    // The client takes everything queued since its last draw.
    std::vector<ParticleBurst> TakeBursts();
    std::vector<OneShotSound> TakeSounds();
    std::uint64_t burstsRequested() const { return _burstCount; }
    std::uint64_t soundsRequested() const { return _soundCount; }

private:
    bool _collecting = false;
    std::vector<ParticleBurst> _bursts;
    std::vector<OneShotSound> _sounds;
    std::uint64_t _burstCount = 0, _soundCount = 0;
};

}  // namespace qs
