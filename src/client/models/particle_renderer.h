// Particle bursts and muzzle flashes from the engine's render effects: each burst becomes a
// handful of small cubes flung out at its strength, coloured along its gradient over their life,
// falling under gravity (style 0) or hanging as a bright flash (style 1). Simulated on the main
// thread with the frame's game time.
#pragma once

#include "client/models/box_instance.h"
#include "engine/render/render_effects.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace qs::client {

class ParticleRenderer {
public:
    static constexpr std::size_t MAX_PARTICLES = 8192;
    static constexpr int FLASH = 1;  // burst style of a muzzle flash

    // Takes the runtime's new bursts and advances every particle by `dt` seconds.
    void Simulate(Runtime& runtime, float dt);
    // Appends one untextured box per particle.
    void Collect(std::vector<BoxInstance>& out) const;
    std::size_t count() const { return _particles.size(); }
    void Add(const ParticleBurst& burst);

private:
    struct Particle {
        glm::vec3 position, velocity;
        float age = 0, life = 1, size = 0.1f;
        bool falls = true;
        Gradient colors;
    };
    std::vector<Particle> _particles;
    std::uint32_t _seed = 0x2545F491u;
    float Random();  // 0..1
};

}  // namespace qs::client
