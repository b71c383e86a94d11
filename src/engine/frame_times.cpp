#include "engine/frame_times.h"

#include "engine/runtime.h"

#include <algorithm>
#include <cmath>

namespace qs {

FrameTimes& FrameTimes::Of(Runtime& runtime) { return runtime.Static<FrameTimes>(); }

void FrameTimes::Add(double seconds) {
    if (!(seconds >= 0)) seconds = 0;
    if (_recent.size() < RECENT) _recent.push_back(seconds);
    else _recent[_next] = seconds;
    _next = (_next + 1) % RECENT;
    const auto bucket = static_cast<std::size_t>(std::min(seconds / BUCKET, static_cast<double>(BUCKETS - 1)));
    ++_histogram[bucket];
    ++_count;
    _sum += seconds;
    _longest = std::max(_longest, seconds);
}

double FrameTimes::RecentQuantile(double q) const {
    if (_recent.empty()) return 0;
    std::vector<double> sorted = _recent;
    const auto k = static_cast<std::size_t>(std::clamp(q, 0.0, 1.0) * static_cast<double>(sorted.size() - 1) + 0.5);
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(k), sorted.end());
    return sorted[k];
}

double FrameTimes::RunQuantile(double q) const {
    if (_count == 0) return 0;
    const auto rank = static_cast<std::uint64_t>(std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(_count)));
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < BUCKETS; ++i) {
        seen += _histogram[i];
        if (seen >= std::max<std::uint64_t>(rank, 1)) return i + 1 == BUCKETS ? _longest : (static_cast<double>(i) + 1) * BUCKET;
    }
    return _longest;
}

}  // namespace qs
