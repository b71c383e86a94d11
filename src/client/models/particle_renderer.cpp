/*
 * Particles live in one pool: Add fills it from bursts, Simulate ages and moves it, and Collect
 * turns what is left into boxes. Simulate drops expired particles at the end of its pass, so a
 * Collect that follows it sees only those with life left.
 */
#include "client/models/particle_renderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace qs::client {

// An xorshift step: the seed starts non-zero and so never sticks at zero. The largest states round
// up to exactly 1.0 in the division.
float ParticleRenderer::Random() {
    _seed ^= _seed << 13;
    _seed ^= _seed >> 17;
    _seed ^= _seed << 5;
    return static_cast<float>(_seed) / 4294967296.0f;
}

void ParticleRenderer::Add(const ParticleBurst& burst) {
    const bool flash = burst.style == FLASH;
    const int count = std::clamp(burst.count, 0, 256);  // one burst never floods the pool
    const float strength = std::isfinite(burst.strength) ? std::clamp(burst.strength, 0.0f, 50.0f) : 1.0f;
    for (int i = 0; i < count && _particles.size() < MAX_PARTICLES; ++i) {
        Particle p;
        p.position = burst.position;
        glm::vec3 dir(Random() * 2 - 1, Random() * 2 - 1, Random() * 2 - 1);
        // A near-zero vector has no usable direction and could normalise to NaN, so it goes
        // straight up.
        if (glm::dot(dir, dir) < 1e-4f) dir = {0, 1, 0};
        p.velocity = glm::normalize(dir) * strength * (0.4f + 0.6f * Random()) * (flash ? 0.3f : 1.0f);
        if (!flash) p.velocity.y += strength * 0.5f;
        p.life = flash ? 0.08f + 0.05f * Random() : 0.5f + 0.5f * Random();
        p.size = flash ? 0.12f + 0.1f * Random() : 0.06f + 0.06f * Random();
        p.falls = !flash;
        p.colors = burst.colors;
        _particles.push_back(std::move(p));
    }
}

void ParticleRenderer::Simulate(Runtime& runtime, float dt) {
    RenderEffects& effects = RenderEffects::Of(runtime);
    effects.SetCollecting(true);
    for (const auto& b : effects.TakeBursts()) Add(b);
    for (auto& p : _particles) {
        p.age += dt;
        if (p.falls) p.velocity.y -= 9.81f * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.life; });
}

void ParticleRenderer::Collect(std::vector<BoxInstance>& out) const {
    for (const auto& p : _particles) {
        const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
        Color c = p.colors.keys.empty() ? Color(1, 1, 1, 1) : p.colors.Evaluate(t);
        // Opacity falls slowly at first, then fast: halfway through its life a particle still has
        // 0.75 of the gradient's alpha.
        c.a *= 1.0f - t * t;
        const float s = p.size * (p.falls ? 1.0f : 1.0f + t * 2.0f);  // a flash swells as it fades
        out.push_back({glm::scale(glm::translate(glm::mat4(1.0f), p.position), glm::vec3(s)), {0, 0, 1, 1}, c});
    }
}

}  // namespace qs::client
