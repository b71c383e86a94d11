// Main-thread frames of a real runtime while remote services talk to a slow HTTPS server on
// 127.0.0.1: the configuration document trickles in over about half a second and is stored when
// complete. Reports the longest frame and the median over every frame of the download; the aim is
// no frame over 16 ms from this work. Frames are paced at 60 per second as the game's loop paces
// them, so a worker that held the main thread up would show as a long frame.
//
//   cmake --preset release && cmake --build --preset release -j 4 --target remote_services_bench
//   build/release/bench/remote_services_bench
#include "engine/http/http_client.h"
#include "engine/runtime.h"
#include "game/startup/config_loader.h"
#include "support/https_test_server.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace qs {
namespace {

using Clock = std::chrono::steady_clock;

// About `bytes` of document: groups of leaves with repeated names, as a real one would hold.
std::string MakeDocument(std::size_t bytes) {
    std::string xml = "<config>";
    for (int group = 0; xml.size() + 32 < bytes; ++group) {
        xml += "<ads>";
        for (int i = 0; i < 8; ++i) xml += "<NewGameAd_Quarrystead_Android>True</NewGameAd_Quarrystead_Android>";
        xml += "</ads>";
    }
    return xml + "</config>";
}

double Millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_FramesWhileConfigDownloads(benchmark::State& state) {
    const std::size_t docBytes = static_cast<std::size_t>(state.range(0));
    test::HttpsTestServer server;
    server.Route("/Config.xml", {.body = MakeDocument(docBytes),
                                 .behaviour = test::TestRoute::Trickle,
                                 .trickleBytes = docBytes / 50,
                                 .trickleInterval = std::chrono::milliseconds(10)});
    std::vector<double> frames;
    for (auto _ : state) {
        RuntimeOptions ro;
        ro.consoleLog = false;
        Runtime runtime(ro);
        http::HttpClient::Of(runtime).Configure({.caFile = server.caFile()});
        game::ConfigLoader::Configure(runtime, {.url = server.Url("/Config.xml")});
        game::ConfigLoader::LoadConfig(runtime);
        const auto frameLength = std::chrono::microseconds(16667);
        auto next = Clock::now();
        while (!game::ConfigLoader::isDataReady(runtime)) {
            const auto start = Clock::now();
            runtime.Step(1.0 / 60.0);
            frames.push_back(Millis(Clock::now() - start));
            next += frameLength;
            std::this_thread::sleep_until(next);
            if (frames.size() > 60 * 30) {
                state.SkipWithError("the download did not finish within 30 s of frames");
                return;
            }
        }
    }
    std::sort(frames.begin(), frames.end());
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["longest_frame_ms"] = frames.back();
    state.counters["median_frame_ms"] = frames[frames.size() / 2];
}
BENCHMARK(BM_FramesWhileConfigDownloads)
    ->Arg(16 * 1024)
    ->Arg(250 * 1024)  // just below the document cap
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qs
