/*
 * Sizes a worker pool from the affinity mask: with eight usable CPUs and no request it gives
 * seven, with one still one.
 */
#include "engine/cpu_count.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace qs {

int UsableCpuCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int WorkerThreadCount(int requested) {
    if (requested > 0) return requested;
    return std::max(1, UsableCpuCount() - 1);
}

}  // namespace qs
