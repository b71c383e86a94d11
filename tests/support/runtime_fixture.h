// Runtimes for tests: no console noise, a log capture attached, a random seed fixed by the
// runtime's name, stepped with fixed deltas and only once worker threads are idle, so that
// everything time-based is deterministic and no outcome depends on the machine's speed.
#pragma once

#include "engine/log.h"
#include "engine/runtime.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs::test {

constexpr double FRAME = 1.0 / 60.0;  // seconds per test frame

struct TestRuntime {
    explicit TestRuntime(std::string name = "test", std::string dataDir = "");
    Runtime& operator*() { return *runtime; }
    Runtime* operator->() { return runtime.get(); }
    void Step(int frames = 1, double dt = FRAME);
    // Steps until `done` answers true; false if `maxFrames` pass first.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 600, double dt = FRAME);

    LogCapture log;  // attached before the runtime logs its first line
    std::unique_ptr<Runtime> runtime;
};

// Several runtimes stepped together, frame by frame, in the order they were added.
class RuntimeGroup {
public:
    TestRuntime& Add(std::string name, std::string dataDir = "");
    void Step(int frames = 1, double dt = FRAME);
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 600, double dt = FRAME);
    TestRuntime& operator[](std::size_t i) { return *_runtimes[i]; }
    std::size_t size() const { return _runtimes.size(); }

private:
    std::vector<std::unique_ptr<TestRuntime>> _runtimes;
};

}  // namespace qs::test
