// What working out the protocol fingerprint of the game costs a runtime, once per server start
// and per connect: every networked template of the game is built once to describe it.
#include "engine/runtime.h"
#include "game/scenes/game_content.h"
#include "net/network_protocol.h"

#include <benchmark/benchmark.h>

namespace {

void BM_GameProtocolFingerprint(benchmark::State& state) {
    qs::RuntimeOptions o;
    o.consoleLog = false;
    qs::Runtime r(o);
    qs::game::RegisterGameContent(r);
    std::size_t lines = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(qs::net::NetworkProtocol::Of(r).Fingerprint(r));
        lines = 0;
    }
    const std::string text = qs::net::NetworkProtocol::Of(r).Text(r);
    for (char c : text) lines += c == '\n';
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_GameProtocolFingerprint)->Unit(benchmark::kMicrosecond);

}  // namespace
