// The runtime's random source: the generator's reference output, one sequence per seed and per
// runtime, the ends of each kind of range, and points that fill the unit sphere.
#include "engine/random.h"
#include "engine/runtime.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <climits>
#include <cstdint>
#include <vector>

namespace qs {
namespace {

Runtime MakeRuntime(std::optional<std::uint64_t> seed) {
    return Runtime(RuntimeOptions{.name = "random", .consoleLog = false, .randomSeed = seed});
}

std::vector<std::uint32_t> Draws(Random& r, int n) {
    std::vector<std::uint32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(r.NextUInt());
    return out;
}

TEST(Random, MatchesTheGeneratorsPublishedReferenceOutput) {
    // PCG32 with seed 42 on stream 54: any machine or compiler that differs here would deal
    // different loot from the same seed.
    Random r(42);
    EXPECT_EQ(Draws(r, 6), (std::vector<std::uint32_t>{0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b,
                                                        0xcbed606e}));
}

TEST(Random, EachRuntimeHasItsOwnSequenceAndASeedRepeatsIt) {
    Runtime a = MakeRuntime(7), b = MakeRuntime(7), other = MakeRuntime(8);
    const std::vector<std::uint32_t> first = Draws(a.random(), 4);
    // Draws in other runtimes between b's draws change nothing in b's sequence.
    std::vector<std::uint32_t> second;
    for (int i = 0; i < 4; ++i) {
        other.random().NextUInt();
        second.push_back(b.random().NextUInt());
    }
    EXPECT_EQ(first, second);
    Random eight(8);
    EXPECT_NE(Draws(eight, 4), first);

    a.random().SetSeed(7);
    EXPECT_EQ(Draws(a.random(), 4), first) << "reseeding restarts the sequence";

    Runtime unseeded1 = MakeRuntime(std::nullopt), unseeded2 = MakeRuntime(std::nullopt);
    EXPECT_NE(Draws(unseeded1.random(), 4), Draws(unseeded2.random(), 4)) << "runtimes without a seed differ";
}

TEST(Random, IntegerRangesExcludeTheirUpperEnd) {
    struct Case {
        int min, max;
        int lowest, highest;  // expected extremes over many draws
    };
    const Case cases[] = {
        {0, 10, 0, 9}, {-3, 2, -3, 1}, {0, 1, 0, 0}, {5, 5, 5, 5},
        {7, 3, 7, 7},  // a reversed range gives its lower end, as an empty one does
    };
    Random r(1);
    for (const Case& c : cases) {
        int lo = INT_MAX, hi = INT_MIN;
        for (int i = 0; i < 2000; ++i) {
            int v = r.Range(c.min, c.max);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_EQ(lo, c.lowest) << c.min << ".." << c.max;
        EXPECT_EQ(hi, c.highest) << c.min << ".." << c.max;
    }
    // The widest range neither overflows nor leaves it.
    for (int i = 0; i < 1000; ++i) EXPECT_LT(r.Range(INT_MIN, INT_MAX), INT_MAX);

    int counts[4] = {};
    for (int i = 0; i < 4000; ++i) ++counts[r.Range(0, 4)];
    for (int n : counts) EXPECT_NEAR(n, 1000, 120) << "every value about equally often";
}

TEST(Random, FloatValuesStayWithinBothEndsInEitherOrder) {
    struct Case {
        float min, max;
    };
    const Case cases[] = {{0, 1}, {-2.5f, 2.5f}, {3, -1}, {2, 2}, {1e-8f, 1.00000012f}};
    Random r(3);
    for (const Case& c : cases) {
        float lo = std::min(c.min, c.max), hi = std::max(c.min, c.max);
        float seenLo = hi, seenHi = lo;
        for (int i = 0; i < 4000; ++i) {
            float v = r.Range(c.min, c.max);
            ASSERT_GE(v, lo) << c.min << ".." << c.max;
            ASSERT_LE(v, hi) << c.min << ".." << c.max;
            seenLo = std::min(seenLo, v);
            seenHi = std::max(seenHi, v);
        }
        EXPECT_LE(seenLo, lo + (hi - lo) * 0.01f) << "the draws reach down to the lower end";
        EXPECT_GE(seenHi, hi - (hi - lo) * 0.01f) << "the draws reach up to the upper end";
    }
    double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        float v = r.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        sum += v;
    }
    EXPECT_NEAR(sum / 10000, 0.5, 0.01);
}

TEST(Random, PointsInsideTheUnitSphereFillIt) {
    Random r(11);
    int octants[8] = {};
    int outerShell = 0;
    glm::vec3 mean(0.0f);
    const int n = 8000;
    for (int i = 0; i < n; ++i) {
        glm::vec3 p = r.InsideUnitSphere();
        ASSERT_LE(glm::length(p), 1.0f + 1e-6f);
        ++octants[(p.x > 0) + 2 * (p.y > 0) + 4 * (p.z > 0)];
        if (glm::length(p) > 0.9f) ++outerShell;
        mean += p / static_cast<float>(n);
    }
    for (int k : octants) EXPECT_NEAR(k, n / 8, 120);
    // Uniform in volume: the outer tenth of the radius holds 1 - 0.9³ = 27% of the points.
    EXPECT_NEAR(outerShell, n * 0.271, n * 0.02);
    EXPECT_LT(glm::length(mean), 0.03f);
}

}  // namespace
}  // namespace qs
