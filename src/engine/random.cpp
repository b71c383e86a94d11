#include "engine/random.h"

#include <algorithm>
#include <random>

namespace qs {
namespace {

constexpr std::uint64_t MULTIPLIER = 6364136223846793005ull;
// The stream is fixed: only the seed tells sequences apart. Odd, as the generator requires; 54 is
// the stream of the generator's published reference output, which the tests compare against.
constexpr std::uint64_t INCREMENT = (54ull << 1u) | 1u;

}  // namespace

void Random::SetSeed(std::uint64_t seed) {
    _state = 0;
    NextUInt();
    _state += seed;
    NextUInt();
}

std::uint64_t Random::EntropySeed() {
    // Only the seed comes from here; the draws never depend on the library's generators.
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32u) ^ device();
}

std::uint32_t Random::NextUInt() {
    std::uint64_t old = _state;
    _state = old * MULTIPLIER + INCREMENT;
    auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float Random::Value() { return static_cast<float>(static_cast<double>(NextUInt()) / 4294967295.0); }

float Random::Range(float min, float max) {
    float r = min + (max - min) * Value();
    // Rounding may land one step past an end; the range promises both ends and nothing beyond.
    float lo = std::min(min, max), hi = std::max(min, max);
    return r < lo ? lo : r > hi ? hi : r;
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - min);
    // Draws below `floor` would make the low results a little more likely than the high ones.
    std::uint32_t floor = (0u - span) % span;
    std::uint32_t r = NextUInt();
    while (r < floor) r = NextUInt();
    return static_cast<int>(static_cast<std::int64_t>(min) + r % span);
}

glm::vec3 Random::InsideUnitSphere() {
    // Points of the enclosing cube, kept when inside: uniform in volume, about two tries a point.
    for (;;) {
        glm::vec3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
    }
}

}  // namespace qs
