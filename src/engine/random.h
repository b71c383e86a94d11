// The runtime's source of game randomness (loot rolls, spawn spots, idle timers): a small
// generator of our own (PCG32), so a seeded sequence is the same on every machine, compiler and
// standard library. One per runtime, reached through `Runtime::random()`; main thread only.
#pragma once

#include <glm/vec3.hpp>

#include <cstdint>

namespace qs {

class Random {
public:
    explicit Random(std::uint64_t seed) { SetSeed(seed); }

    // Restarts the sequence: the same seed gives the same draws from here on.
    void SetSeed(std::uint64_t seed);
    // A seed from the system's entropy source, for runtimes that were given none.
    static std::uint64_t EntropySeed();

    std::uint32_t NextUInt();  // 32 uniform bits
    float Value();             // uniform in 0..1, both ends included
    // Uniform in min..max, both ends included; the ends may come in either order.
    float Range(float min, float max);
    // Uniform in min up to but not including max; min itself when max <= min. A draw "from a to b
    // inclusive" is therefore Range(a, b + 1).
    int Range(int min, int max);
    // Uniform inside the sphere of radius 1 around the origin (surface included).
    glm::vec3 InsideUnitSphere();

private:
    std::uint64_t _state = 0;
};

}  // namespace qs
