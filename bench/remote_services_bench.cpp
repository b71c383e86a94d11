// Main-thread frames of a real runtime while remote services talk to a slow HTTPS server on
// 127.0.0.1: the configuration document trickles in over about half a second and is stored when
// complete. Reports the longest frame and the median over every frame of the download; the aim is
// no frame over 16 ms from this work. Frames are paced at 60 per second as the game's loop paces
// them, so a worker that held the main thread up would show as a long frame. The second
// benchmark adds an ad: its VAST document and a noisy 512x512 PNG creative trickle in from the same
// server while the configuration does, the picture is decoded on the SDK's thread, and the ad is
// then shown (overlay and texture made on the main thread) for half a second.
//
//   cmake --preset release && cmake --build --preset release -j 4 --target remote_services_bench
//   build/release/bench/remote_services_bench
#include "engine/http/http_client.h"
#include "engine/runtime.h"
#include "game/ads/ad_mob_manager.h"
#include "game/ads/ads_services.h"
#include "game/ads/desktop_ads_sdks.h"
#include "game/startup/config_loader.h"
#include "support/https_test_server.h"

#include <benchmark/benchmark.h>
#include <stb_image_write.h>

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

// A picture that compresses badly, so the creative is large and takes real decoding.
std::string NoisyPng(int side) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(side) * side * 4);
    std::uint32_t x = 12345;
    for (auto& p : pixels) {
        x = x * 1664525u + 1013904223u;
        p = static_cast<std::uint8_t>(x >> 24);
    }
    std::string out;
    stbi_write_png_to_func(
        [](void* to, void* data, int size) { static_cast<std::string*>(to)->append(static_cast<char*>(data), size); },
        &out, side, side, 4, pixels.data(), side * 4);
    return out;
}

void BM_FramesWhileConfigDownloadsAndAnAdLoads(benchmark::State& state) {
    const std::size_t docBytes = 250 * 1024;
    test::HttpsTestServer server;
    const std::string png = NoisyPng(512);
    server.Route("/Config.xml", {.body = MakeDocument(docBytes),
                                 .behaviour = test::TestRoute::Trickle,
                                 .trickleBytes = docBytes / 50,
                                 .trickleInterval = std::chrono::milliseconds(10)});
    const std::string vast =
        "<VAST version=\"4.0\"><Ad id=\"b\"><InLine><Impression>" + server.Url("/imp") +
        "</Impression><Creatives><Creative><NonLinearAds><NonLinear><StaticResource creativeType=\"image/png\">" +
        server.Url("/ad.png") + "</StaticResource></NonLinear></NonLinearAds></Creative></Creatives></InLine></Ad></VAST>";
    server.Route("/vast?unit=quarrystead-rewarded", {.body = vast, .behaviour = test::TestRoute::Trickle,
                                                     .trickleBytes = 32, .trickleInterval = std::chrono::milliseconds(10)});
    server.Route("/ad.png", {.body = png, .contentType = "image/png", .behaviour = test::TestRoute::Trickle,
                             .trickleBytes = png.size() / 40, .trickleInterval = std::chrono::milliseconds(10)});
    server.Route("/imp", {.body = "", .contentType = "text/plain"});
    std::vector<double> frames;
    double longestShowFrame = 0;  // the frame that opens the ad, and the one after
    for (auto _ : state) {
        RuntimeOptions ro;
        ro.consoleLog = false;
        Runtime runtime(ro);
        http::HttpClient::Of(runtime).Configure({.caFile = server.caFile()});
        game::ConfigLoader::Configure(runtime, {.url = server.Url("/Config.xml")});
        game::AdsSettings& ads = game::AdsServices::Of(runtime).settings;
        ads.adServer = server.Url("/vast");
        game::ConfigLoader::LoadConfig(runtime);
        auto manager = std::make_unique<game::AdMobManager>(runtime, game::MakeDesktopMobileAdsSdk(runtime, ads));
        bool adLoaded = false;
        game::AdMobManager::onAdsLoad(runtime).Subscribe([&] { adLoaded = true; });
        manager->Init(nullptr);
        const auto frameLength = std::chrono::microseconds(16667);
        auto next = Clock::now();
        int shownFrames = -1;  // frames stepped since the ad was shown
        int stepped = 0;
        while (shownFrames < 30) {
            const auto start = Clock::now();
            if (shownFrames < 0 && adLoaded && game::ConfigLoader::isDataReady(runtime) &&
                manager->IsSupportAndReady(game::AdsManager::AdTypes::Rewarded)) {
                manager->Show(nullptr, nullptr);
                shownFrames = 0;
            }
            runtime.Step(1.0 / 60.0);
            frames.push_back(Millis(Clock::now() - start));
            if (shownFrames >= 0 && shownFrames < 2) longestShowFrame = std::max(longestShowFrame, frames.back());
            if (shownFrames >= 0) ++shownFrames;
            next += frameLength;
            std::this_thread::sleep_until(next);
            if (++stepped > 60 * 30) {
                state.SkipWithError("the configuration or the ad did not arrive within 30 s of frames");
                return;
            }
        }
        manager.reset();
    }
    std::sort(frames.begin(), frames.end());
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["creative_bytes"] = static_cast<double>(png.size());
    state.counters["show_frame_ms"] = longestShowFrame;
    state.counters["longest_frame_ms"] = frames.back();
    state.counters["median_frame_ms"] = frames[frames.size() / 2];
}
BENCHMARK(BM_FramesWhileConfigDownloadsAndAnAdLoads)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qs
