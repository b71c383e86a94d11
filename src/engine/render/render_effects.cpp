/*
 * Queues bursts and sounds until the client takes them, and blends gradient colours. Requests are
 * counted before any check, so the totals include dropped ones.
 */
#include "engine/render/render_effects.h"

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>

namespace qs {

Color Gradient::Evaluate(float t) const {
    if (keys.empty()) return {1, 1, 1, 1};
    // Written as a negation so that a NaN time also gets the first colour.
    if (!(t > keys.front().time)) return keys.front().color;
    if (t >= keys.back().time) return keys.back().color;
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].time) {
            float span = keys[i].time - keys[i - 1].time;
            // With keys at 0 and 0.5, a time of 0.25 gives f = 0.5, an even mix.
            float f = span > 0 ? (t - keys[i - 1].time) / span : 1.0f;
            return glm::mix(keys[i - 1].color, keys[i].color, f);
        }
    return keys.back().color;
}

void RenderEffects::EmitBurst(const ParticleBurst& burst) {
    ++_burstCount;
    // A full queue drops the new request and keeps the older ones.
    if (!_collecting || _bursts.size() >= MAX_QUEUED) return;
    if (!std::isfinite(burst.position.x) || !std::isfinite(burst.position.y) || !std::isfinite(burst.position.z)) return;
    ParticleBurst b = burst;
    b.count = std::clamp(b.count, 0, 10000);
    // Evaluate relies on keys in time order; the stable sort keeps keys of equal time in the order
    // given.
    std::stable_sort(b.colors.keys.begin(), b.colors.keys.end(),
                     [](const GradientKey& x, const GradientKey& y) { return x.time < y.time; });
    _bursts.push_back(std::move(b));
}

void RenderEffects::PlaySoundAt(AudioClipRef clip, const glm::vec3& position, float volume) {
    ++_soundCount;
    if (!_collecting || !clip || _sounds.size() >= MAX_QUEUED) return;
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) return;
    _sounds.push_back({std::move(clip), position, std::clamp(volume, 0.0f, 1.0f)});
}

std::vector<ParticleBurst> RenderEffects::TakeBursts() { return std::exchange(_bursts, {}); }
std::vector<OneShotSound> RenderEffects::TakeSounds() { return std::exchange(_sounds, {}); }

}  // namespace qs
