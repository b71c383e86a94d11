// Cost of the frame loop's core: every-frame dispatch per component, routine resumption, and a
// frame of an empty scene.
#include "engine/game_object.h"
#include "engine/runtime.h"

#include <benchmark/benchmark.h>

namespace qs {
namespace {

RuntimeOptions Quiet() {
    RuntimeOptions o;
    o.name = "bench";
    o.consoleLog = false;
    return o;
}

class Ticker : public Component {
public:
    void Update() override { ++ticks; }
    std::uint64_t ticks = 0;
};

// Steps with a delta below one physics step so only the every-frame calls are measured.
constexpr double DT = 0.001;

void BM_UpdateDispatchPerComponent(benchmark::State& state) {
    Runtime rt(Quiet());
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) rt.scenes().Active().CreateObject("t").AddComponent<Ticker>();
    rt.Step(DT);
    for (auto _ : state) rt.Step(DT);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations() * count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateDispatchPerComponent)->Arg(10000);

class Host : public Component {};

Routine EveryFrame() {
    for (;;) co_await WaitForNextFrame{};
}

void BM_RoutineResume(benchmark::State& state) {
    Runtime rt(Quiet());
    auto& host = rt.scenes().Active().CreateObject("host").AddComponent<Host>();
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) host.StartCoroutine(EveryFrame());
    rt.Step(DT);
    for (auto _ : state) rt.Step(DT);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["ns_per_resume"] =
        benchmark::Counter(static_cast<double>(state.iterations() * count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResume)->Arg(10000);

void BM_StepEmptyScene(benchmark::State& state) {
    Runtime rt(Quiet());
    rt.Step(DT);
    for (auto _ : state) rt.Step(DT);
}
BENCHMARK(BM_StepEmptyScene);

}  // namespace
}  // namespace qs
