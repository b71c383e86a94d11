// How many CPUs this process may run on, for sizing worker pools. A container's CPU set or
// `taskset` narrows that below the machine's core count, which std::thread::hardware_concurrency
// still reports; a pool sized by the latter only adds threads that wait for a turn.
#pragma once

namespace qs {

// CPUs in this process's affinity mask (at least 1); the machine's count where the mask cannot be read.
int UsableCpuCount();

// Worker threads for a pool that leaves one CPU to the main thread: `requested` when positive,
// else every usable CPU but one, and at least one.
int WorkerThreadCount(int requested);

}  // namespace qs
