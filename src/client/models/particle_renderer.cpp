#include "client/models/particle_renderer.h"

#include "client/gl/scene_light.h"
#include "client/models/model_world.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace qs::client {

namespace {
constexpr float SHAKE_REACH = 24;  // metres from an explosion a camera feels it
Gradient Colours(Color from, Color to) { return Gradient{{{0, from}, {1, to}}}; }
}  // namespace

// An xorshift step: the seed starts non-zero and so never sticks at zero. The largest states round
// up to exactly 1.0 in the division.
float ParticleRenderer::Random() {
    _seed ^= _seed << 13;
    _seed ^= _seed >> 17;
    _seed ^= _seed << 5;
    return static_cast<float>(_seed) / 4294967296.0f;
}

ParticleRenderer::Particle& ParticleRenderer::Spawn(const glm::vec3& at) {
    Particle& p = _particles.emplace_back();
    p.position = at;
    return p;
}

void ParticleRenderer::Add(const ParticleBurst& burst) {
    if (burst.style == EXPLOSION) return Explode(burst);
    const bool flash = burst.style == FLASH;
    const int count = std::clamp(burst.count, 0, 256);  // one burst never floods the pool
    const float strength = std::isfinite(burst.strength) ? std::clamp(burst.strength, 0.0f, 50.0f) : 1.0f;
    for (int i = 0; i < count && _particles.size() < MAX_PARTICLES; ++i) {
        Particle& p = Spawn(burst.position);
        glm::vec3 dir(Random() * 2 - 1, Random() * 2 - 1, Random() * 2 - 1);
        if (glm::dot(dir, dir) < 1e-4f) dir = {0, 1, 0};
        p.velocity = glm::normalize(dir) * strength * (0.4f + 0.6f * Random()) * (flash ? 0.3f : 1.0f);
        if (!flash) p.velocity.y += strength * 0.5f;
        p.life = flash ? 0.08f + 0.05f * Random() : 0.5f + 0.5f * Random();
        p.size = flash ? 0.12f + 0.1f * Random() : 0.06f + 0.06f * Random();
        p.grow = flash ? p.size * 2 : 0;  // a flash swells as it fades
        p.gravity = flash ? 0 : 9.81f;
        p.collides = !flash;
        p.colors = burst.colors;
    }
}

void ParticleRenderer::Explode(const ParticleBurst& burst) {
    const float radius = std::isfinite(burst.strength) ? std::clamp(burst.strength, 0.5f, 20.0f) : 4.0f;
    _blasts.push_back({burst.position, radius});
    auto room = [this] { return _particles.size() < MAX_PARTICLES; };
    auto direction = [this] {
        glm::vec3 d(Random() * 2 - 1, Random() * 2 - 1, Random() * 2 - 1);
        return glm::dot(d, d) < 1e-4f ? glm::vec3(0, 1, 0) : glm::normalize(d);
    };
    // The fireball: bright, swelling, gone in a moment.
    for (int i = 0; i < 24 && room() && _effects; ++i) {
        Particle& p = Spawn(burst.position + direction() * radius * 0.15f * Random());
        p.velocity = direction() * radius * (0.8f + 1.2f * Random());
        p.life = 0.18f + 0.15f * Random();
        p.size = radius * (0.12f + 0.1f * Random());
        p.grow = radius * 0.35f;
        p.gravity = 0;
        p.colors = Colours({1.0f, 0.95f, 0.6f, 1}, {1.0f, 0.35f, 0.05f, 0.6f});
    }
    // Smoke rising and spreading for a few seconds; none of it goes down into the ground.
    auto upward = [&] {
        glm::vec3 d = direction();
        d.y = std::abs(d.y);
        return d;
    };
    for (int i = 0; i < 28 && room() && _effects; ++i) {
        Particle& p = Spawn(burst.position + upward() * radius * 0.3f * Random());
        p.velocity = upward() * radius * 0.35f + glm::vec3(0, 0.6f, 0);
        p.life = 2.5f + 2.0f * Random();
        p.size = radius * (0.12f + 0.08f * Random());
        p.grow = radius * (0.35f + 0.25f * Random());
        p.gravity = 0;
        p.lift = 0.35f;
        p.smoke = true;
        const float grey = 0.25f + 0.25f * Random();
        p.colors = Colours({grey * 0.7f, grey * 0.65f, grey * 0.6f, 0.55f}, {grey, grey, grey, 0.0f});
    }
    // Debris thrown up, falling back and settling on the ground.
    for (int i = 0; i < 36 && room(); ++i) {
        Particle& p = Spawn(burst.position + glm::vec3(0, 0.2f, 0));
        glm::vec3 d = direction();
        d.y = std::abs(d.y) + 0.4f;
        p.velocity = glm::normalize(d) * radius * (1.2f + 1.6f * Random());
        p.life = 2.0f + 1.5f * Random();
        p.size = 0.07f + 0.1f * Random();
        p.collides = true;
        const float shade = 0.2f + 0.3f * Random();
        p.colors = Colours({shade * 1.2f, shade, shade * 0.7f, 1}, {shade * 0.8f, shade * 0.7f, shade * 0.5f, 1});
    }
}

void ParticleRenderer::Simulate(Runtime& runtime, float dt, const IModelWorld* world) {
    RenderEffects& effects = RenderEffects::Of(runtime);
    effects.SetCollecting(true);
    for (const auto& b : effects.TakeBursts()) Add(b);
    _clock += dt;
    for (auto& b : _blasts) b.age += dt;
    std::erase_if(_blasts, [](const Blast& b) { return b.age >= std::max(BLAST_LIGHT_TIME, SHAKE_TIME); });
    for (auto& p : _particles) {
        p.age += dt;
        if (p.resting) continue;
        p.velocity.y += (p.lift - p.gravity) * dt;
        if (p.smoke) p.velocity *= std::max(0.0f, 1.0f - 1.5f * dt);  // the air slows it
        const glm::vec3 next = p.position + p.velocity * dt;
        if (p.collides && world && world->IsSolidAt(next)) {
            // Off the ground with little of its speed, until it lies still.
            const bool fromAbove = !world->IsSolidAt({next.x, p.position.y, next.z});
            if (fromAbove) {
                p.velocity.y *= -0.3f;
                p.velocity.x *= 0.6f;
                p.velocity.z *= 0.6f;
            } else {
                p.velocity.x *= -0.3f;
                p.velocity.z *= -0.3f;
            }
            if (glm::length(p.velocity) < 0.6f) p.resting = true;
            continue;
        }
        p.position = next;
    }
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.life; });
}

void ParticleRenderer::Collect(std::vector<BoxInstance>& out, std::vector<BoxInstance>& translucent) const {
    for (const auto& p : _particles) {
        const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
        Color c = p.colors.keys.empty() ? Color(1, 1, 1, 1) : p.colors.Evaluate(t);
        if (!p.smoke && !p.collides) c.a *= 1.0f - t * t;
        const float s = p.size + p.grow * t;
        BoxInstance box{glm::scale(glm::translate(glm::mat4(1.0f), p.position), glm::vec3(s)), {0, 0, 1, 1}, c};
        // Fire glows; smoke and debris take the light of the day.
        box.light = p.smoke || p.collides ? glm::vec4(1, 0, 0, 0) : glm::vec4(1, 1, 1, 0);
        (p.smoke ? translucent : out).push_back(box);
    }
}

void ParticleRenderer::AddFlashes(SceneLight& light) const {
    for (const auto& b : _blasts) {
        if (b.age >= BLAST_LIGHT_TIME) continue;
        const float fade = 1.0f - b.age / BLAST_LIGHT_TIME;
        light.AddFlash({b.position + glm::vec3(0, 0.5f, 0), glm::vec3(1.0f, 0.7f, 0.35f) * (2.2f * fade * fade), b.radius * 3.0f});
    }
}

ParticleRenderer::Shake ParticleRenderer::ShakeAt(const glm::vec3& eye) const {
    Shake shake;
    float strength = 0;
    for (const auto& b : _blasts) {
        if (b.age >= SHAKE_TIME) continue;
        const float near = std::max(0.0f, 1.0f - glm::length(b.position - eye) / SHAKE_REACH);
        strength = std::max(strength, near * (1.0f - b.age / SHAKE_TIME));
    }
    if (strength <= 0) return shake;
    // Two detuned waves per axis: a shudder, not a sway.
    auto wave = [this](float f1, float f2) { return std::sin(_clock * f1) * 0.6f + std::sin(_clock * f2 + 1.7f) * 0.4f; };
    shake.offset = glm::vec3(wave(53, 71), wave(61, 43), wave(47, 67)) * 0.12f * strength;
    shake.degrees = glm::vec3(wave(37, 59), wave(41, 29), wave(31, 53)) * 2.5f * strength;
    return shake;
}

}  // namespace qs::client
