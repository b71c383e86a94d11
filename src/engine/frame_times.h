// How long a program's frames take (the work of Runtime::Step, not the sleep after it), for the
// operator's console, the metrics and the figure printed at exit: the last few hundred frames
// for what is happening now, and a histogram of the whole run. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qs {

class Runtime;

class FrameTimes {
public:
    static constexpr std::size_t RECENT = 1024;          // frames the recent quantiles cover
    static constexpr double BUCKET = 0.00005;            // seconds: the whole run's resolution (50 µs)
    static constexpr std::size_t BUCKETS = 4000;         // up to 0.2 s; longer frames share the last bucket

    static FrameTimes& Of(Runtime& runtime);

    void Add(double seconds);
    std::uint64_t count() const { return _count; }
    double sum() const { return _sum; }        // seconds over every frame
    double longest() const { return _longest;  }
    // The q-quantile (0..1) of the recent frames, in seconds; 0 before the first frame.
    double RecentQuantile(double q) const;
    // The same over the whole run, to the histogram's resolution (a bucket's upper edge).
    double RunQuantile(double q) const;

private:
    std::vector<double> _recent;  // a ring of the last RECENT frames
    std::size_t _next = 0;
    std::array<std::uint64_t, BUCKETS> _histogram{};
    std::uint64_t _count = 0;
    double _sum = 0, _longest = 0;
};

}  // namespace qs
