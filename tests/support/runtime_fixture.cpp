#include "support/runtime_fixture.h"

namespace qs::test {
namespace {

// FNV-1a of the runtime's name: every test runtime draws the same sequence on every run, and
// runtimes of one test (a host, its clients) still draw differently from each other.
std::uint64_t SeedFor(const std::string& name) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    return h;
}

// A test frame starts only once the work earlier frames handed to worker threads is done, so
// what it commits is the same however fast or loaded the machine is.
void StepOnce(Runtime& r, double dt) {
    r.WaitForWorkers();
    r.Step(dt);
}

}  // namespace

TestRuntime::TestRuntime(std::string name, std::string dataDir) {
    RuntimeOptions o;
    o.name = std::move(name);
    o.dataDir = std::move(dataDir);
    o.consoleLog = std::getenv("QS_TEST_LOG") != nullptr;
    o.configureLog = [this](Log& l) { log.AttachTo(l); };
    o.randomSeed = SeedFor(o.name);
    runtime = std::make_unique<Runtime>(o);
}

void TestRuntime::Step(int frames, double dt) {
    for (int i = 0; i < frames; ++i) StepOnce(*runtime, dt);
}

bool TestRuntime::StepUntil(const std::function<bool()>& done, int maxFrames, double dt) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        StepOnce(*runtime, dt);
    }
    return done();
}

TestRuntime& RuntimeGroup::Add(std::string name, std::string dataDir) {
    // Held by pointer, so returned references survive growth of the vector.
    _runtimes.push_back(std::make_unique<TestRuntime>(std::move(name), std::move(dataDir)));
    return *_runtimes.back();
}

void RuntimeGroup::Step(int frames, double dt) {
    for (int i = 0; i < frames; ++i)
        for (auto& r : _runtimes) StepOnce(*r->runtime, dt);
}

bool RuntimeGroup::StepUntil(const std::function<bool()>& done, int maxFrames, double dt) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        Step(1, dt);
    }
    return done();
}

}  // namespace qs::test
