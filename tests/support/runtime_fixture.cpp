/*
 * Builds and steps the runtimes that tests drive; a group advances each member by one frame before
 * any gets its next.
 */
#include "support/runtime_fixture.h"

namespace qs::test {

TestRuntime::TestRuntime(std::string name, std::string dataDir) {
    RuntimeOptions o;
    o.name = std::move(name);
    o.dataDir = std::move(dataDir);
    o.consoleLog = std::getenv("QS_TEST_LOG") != nullptr;
    // The callback captures this, so the object must stay at one address; log is declared before
    // runtime and so outlives it.
    o.configureLog = [this](Log& l) { log.AttachTo(l); };
    runtime = std::make_unique<Runtime>(o);
}

void TestRuntime::Step(int frames, double dt) {
    for (int i = 0; i < frames; ++i) runtime->Step(dt);
}

bool TestRuntime::StepUntil(const std::function<bool()>& done, int maxFrames, double dt) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        runtime->Step(dt);
    }
    // Asks once more, because the last step may have satisfied it; with maxFrames 0 this is the
    // only check.
    return done();
}

TestRuntime& RuntimeGroup::Add(std::string name, std::string dataDir) {
    // Held by pointer, so returned references survive growth of the vector.
    _runtimes.push_back(std::make_unique<TestRuntime>(std::move(name), std::move(dataDir)));
    return *_runtimes.back();
}

void RuntimeGroup::Step(int frames, double dt) {
    for (int i = 0; i < frames; ++i)
        for (auto& r : _runtimes) r->runtime->Step(dt);
}

bool RuntimeGroup::StepUntil(const std::function<bool()>& done, int maxFrames, double dt) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Step(1, dt);
    }
    return done();
}

}  // namespace qs::test
