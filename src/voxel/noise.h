// Our own integer hash and value noise. Only additions, multiplications and floor are used, never
// libm transcendentals, fast-math or std:: distributions, so the same inputs give the same bits
// on every machine and every thread.
#pragma once

#include <cmath>
#include <cstdint>

namespace qs::voxel {

inline std::uint32_t HashMix(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

inline std::uint32_t Hash2(std::int32_t x, std::int32_t z, std::uint32_t seed) {
    return HashMix(static_cast<std::uint32_t>(x) * 0x8DA6B343u ^ static_cast<std::uint32_t>(z) * 0xD8163841u ^
                   HashMix(seed + 0x9E3779B9u));
}

inline std::uint32_t Hash3(std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t seed) {
    return HashMix(Hash2(x, z, seed) ^ (static_cast<std::uint32_t>(y) * 0xCB1AB31Fu));
}

// [0, 1) from the top 24 bits.
inline float HashToUnit(std::uint32_t h) { return static_cast<float>(h >> 8) * (1.0f / 16777216.0f); }

// Smoothly interpolated lattice noise in [0, 1).
inline float ValueNoise2(float x, float z, std::uint32_t seed) {
    float fx = std::floor(x), fz = std::floor(z);
    auto ix = static_cast<std::int32_t>(fx), iz = static_cast<std::int32_t>(fz);
    float tx = x - fx, tz = z - fz;
    tx = tx * tx * (3.0f - 2.0f * tx);
    tz = tz * tz * (3.0f - 2.0f * tz);
    float a = HashToUnit(Hash2(ix, iz, seed)), b = HashToUnit(Hash2(ix + 1, iz, seed));
    float c = HashToUnit(Hash2(ix, iz + 1, seed)), d = HashToUnit(Hash2(ix + 1, iz + 1, seed));
    float ab = a + (b - a) * tx, cd = c + (d - c) * tx;
    return ab + (cd - ab) * tz;
}

// Fractal sum of `octaves` layers, each of double frequency and half amplitude, in [-1, 1).
inline float FractalNoise2(float x, float z, int octaves, std::uint32_t seed) {
    float sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += (ValueNoise2(x, z, seed + static_cast<std::uint32_t>(o) * 0x68E31DA4u) * 2.0f - 1.0f) * amp;
        norm += amp;
        amp *= 0.5f;
        x *= 2.0f;
        z *= 2.0f;
    }
    return sum / norm;
}

}  // namespace qs::voxel
