// Particle bursts and muzzle flashes from the engine's render effects: each burst becomes a
// handful of small cubes flung out at its strength, coloured along its gradient over their life,
// falling under gravity and bouncing off the terrain (style 0), hanging as a bright flash
// (style 1), or an explosion (style 2, strength its radius): a fireball, smoke that rises and
// spreads, and debris that falls and comes to rest on the ground; an explosion also lights its
// surroundings for a moment and shakes a camera near it. Simulated on the main thread with the
// frame's game time.
#pragma once

#include "client/models/box_instance.h"
#include "engine/render/render_effects.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace qs::client {

class IModelWorld;
struct SceneLight;

class ParticleRenderer {
public:
    static constexpr std::size_t MAX_PARTICLES = 8192;
    static constexpr int FLASH = 1;      // burst style of a muzzle flash
    static constexpr int EXPLOSION = 2;  // burst style of an explosion; its strength is its radius
    static constexpr float BLAST_LIGHT_TIME = 0.35f;  // seconds an explosion lights its surroundings
    static constexpr float SHAKE_TIME = 0.6f;         // seconds a camera near one shakes

    // Takes the runtime's new bursts and advances every particle by `dt` seconds; falling ones
    // bounce off what `world` (may be null) says is solid.
    void Simulate(Runtime& runtime, float dt, const IModelWorld* world = nullptr);
    // Appends one untextured box per particle, the opaque ones to `out`, smoke to `translucent`.
    void Collect(std::vector<BoxInstance>& out, std::vector<BoxInstance>& translucent) const;
    std::size_t count() const { return _particles.size(); }
    void Add(const ParticleBurst& burst);
    // Off: an explosion throws its debris but makes no fireball or smoke (the player's setting).
    void SetEffects(bool on) { _effects = on; }

    // The light of the explosions of the last moments, added to the scene's.
    void AddFlashes(SceneLight& light) const;
    // How far (metres) and how much (degrees) a camera at `eye` shakes from explosions now; the
    // offsets change every frame, but the same time gives the same shake.
    struct Shake {
        glm::vec3 offset{0.0f};
        glm::vec3 degrees{0.0f};
    };
    Shake ShakeAt(const glm::vec3& eye) const;
    std::size_t blastCount() const { return _blasts.size(); }

private:
    struct Particle {
        glm::vec3 position, velocity;
        float age = 0, life = 1, size = 0.1f, grow = 0;  // grow: size added over its life
        float gravity = 9.81f, lift = 0;                 // metres per second squared down, up
        bool collides = false, resting = false, smoke = false;
        Gradient colors;
    };
    struct Blast {
        glm::vec3 position;
        float radius, age = 0;
    };
    void Explode(const ParticleBurst& burst);
    Particle& Spawn(const glm::vec3& at);
    std::vector<Particle> _particles;
    std::vector<Blast> _blasts;
    float _clock = 0;
    bool _effects = true;
    std::uint32_t _seed = 0x2545F491u;
    float Random();  // 0..1
};

}  // namespace qs::client
