// What the HUD costs a client's frame: a host's own view of the island (terrain, models, the held
// item) drawn offscreen, with the HUD's console open and full (12,000 characters of log) and the
// inventory panel open over the quick bar, and with the HUD as in play (its windows closed),
// against the same view with the HUD's canvas switched off. Blocks of frames of the three take
// turns within one run, so drift of the machine falls on all; each frame is timed from its events
// to a finished picture (glFinish), and this thread's own CPU time beside it. The counters give
// each arm's medians and 99th percentile and what the HUD adds to the median.
//
//   SDL_VIDEODRIVER=offscreen build/release/bench/client_bench --benchmark_filter=HudFrame
#include "client/client_app.h"
#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/hosting/custom_network_manager.h"
#include "game/hud/game_ui_canvas_controller.h"
#include "game/scenes/game_content.h"
#include "game/scenes/game_hud.h"
#include "game/startup/scene_keyword.h"
#include "net/memory_transport.h"
#include "net/network_client.h"
#include "net/network_discovery.h"
#include "net/replicated_object.h"
#include "voxel/content_catalogue.h"
#include "voxel/player/first_person_controller.h"
#include "voxel/voxel_player.h"
#include "voxel/voxel_world.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace qs::client {
namespace {

constexpr double FRAME = 1.0 / 60.0;

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

// A host on the in-memory network with its own player on the island, drawn in a window.
struct HostView {
    HostView() {
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        RuntimeOptions o;
        o.name = "hud-bench";
        o.consoleLog = false;
        o.dataDir = (std::filesystem::temp_directory_path() / "qs-hud-bench").string();
        runtime = std::make_unique<Runtime>(o);
        game::GameContentSettings content;
        content.seed = 4242;  // the same island on every run
        content.workerThreads = 2;
        game::RegisterGameContent(*runtime, content);
        runtime->scenes().RegisterScene(game::SceneKeyword::LOBBY, [](Scene&) {});
        runtime->scenes().LoadScene(game::SceneKeyword::LOBBY);
        runtime->Step(FRAME);
        ClientSettings settings;
        settings.window.hidden = true;
        settings.window.vsync = false;
        settings.fixedTimestep = true;
        app = std::make_unique<ClientApp>(*runtime, settings);
        if (!app->Open()) return;
        auto* manager = game::CustomNetworkManager::Create(*runtime, game::GameTemplates::NETWORK_MANAGER);
        manager->transport = net::MemoryNetwork::Create();
        manager->networkPort = 0;
        if (auto* d = manager->GetComponent<net::NetworkDiscovery>()) {
            d->settings.port = 0;
            d->settings.broadcastAddress = "127.255.255.255";
        }
        if (!manager->HostGame()) return;
        // Until the ground under the eye is generated, drawn, and has stayed so a while.
        for (int i = 0, steady = 0; i < 6000 && steady < 120; ++i) {
            Frame();
            voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(*runtime);
            const bool loaded = world && world->isInitialized() && world->pendingGenerations() == 0 && app->terrain() &&
                                app->terrain()->jobsInFlight() == 0 && Player();
            steady = loaded ? steady + 1 : 0;
        }
        ready = Player() != nullptr;
        // The eye holds still: both arms draw the same view.
        if (auto* body = Player() ? Player()->GetComponent<voxel::FirstPersonController>() : nullptr) body->SetEnabled(false);
    }
    GameObject* Player() {
        net::ReplicatedObject* o = net::NetworkClient::For(*runtime).localPlayer();
        return o ? &o->gameObject() : nullptr;
    }
    // Milliseconds of the whole frame, to a finished picture; `cpu` gets this thread's own share
    // (the game's work and the driver's calls, without the rasterizer's threads, which a GPU
    // would be on other machines).
    double Frame(double* cpu = nullptr) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = ThreadMs();
        app->Frame(FRAME);
        app->window().SwapBuffers();
        glFinish();
        if (cpu) *cpu = ThreadMs() - c0;
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    static double ThreadMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<ClientApp> app;
    bool ready = false;
};

void BM_HudFrame(benchmark::State& state) {
    HostView view;
    if (!view.ready) {
        state.SkipWithError("no window, or the host's view never settled");
        return;
    }
    GameObject* canvas = view.runtime->scenes().Find(game::GameHud::CANVAS);
    auto* hud = canvas ? canvas->GetComponent<game::GameUICanvasController>() : nullptr;
    if (!hud) {
        state.SkipWithError("no HUD");
        return;
    }
    // A full log, and more items than one page holds.
    const std::string line = "<color=cyan>Player2: a line of chat as long as a typical one, to fill the log</color>";
    while (hud->consoleLog().size() + line.size() + 1 <= game::GameUICanvasController::MAX_CONSOLE_LENGTH) hud->AddConsoleText(line);
    voxel::PlayerInventory& inventory = voxel::VoxelPlayer::Current(*view.runtime)->inventory;
    for (const voxel::ItemDefinition& item : voxel::ContentCatalogue::Of(*view.runtime).items()) inventory.AddInventoryItem(&item, 3);

    // Three arms in turn: no HUD, the HUD as in play (its windows closed), and the HUD with the
    // console open on its full log and the inventory open.
    enum Arm { NONE, CLOSED, OPEN, ARMS };
    auto set = [&](int arm) {
        canvas->SetActive(arm != NONE);
        if (arm == NONE) return;
        hud->ToggleConsoleVisibility(arm == OPEN);
        hud->ToggleInventoryVisibility(arm == OPEN);
        for (int i = 0; i < 20; ++i) view.Frame();  // the panel has slid; none of this is timed
    };
    constexpr int BLOCK = 50;  // frames of one arm before the next has its turn
    std::vector<double> ms[ARMS], cpu[ARMS];
    int calls[ARMS] = {0, 0, 0};
    int arm = NONE, inBlock = 0;
    set(arm);
    for (auto _ : state) {
        double threadMs = 0;
        ms[arm].push_back(view.Frame(&threadMs));
        cpu[arm].push_back(threadMs);
        calls[arm] = view.app->lastFrame().drawCalls;
        if (++inBlock == BLOCK) {
            inBlock = 0;
            arm = (arm + 1) % ARMS;
            set(arm);
        }
    }
    const char* names[ARMS] = {"no_hud", "hud_closed", "hud_open"};
    for (int a = 0; a < ARMS; ++a) {
        const std::string n = names[a];
        state.counters[n + "_median_ms"] = Percentile(ms[a], 0.5);
        state.counters[n + "_p99_ms"] = Percentile(ms[a], 0.99);
        state.counters[n + "_thread_cpu_median_ms"] = Percentile(cpu[a], 0.5);
        state.counters[n + "_draw_calls"] = calls[a];
    }
    state.counters["closed_adds_ms"] = Percentile(ms[CLOSED], 0.5) - Percentile(ms[NONE], 0.5);
    state.counters["open_adds_ms"] = Percentile(ms[OPEN], 0.5) - Percentile(ms[NONE], 0.5);
    state.counters["console_chars"] = static_cast<double>(hud->consoleLog().size());
}

BENCHMARK(BM_HudFrame)->Iterations(3000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qs::client
