// From the lobby's "host" to the first frame of the game with the island drawn around the
// player, in the window's own client (hidden, offscreen where there is no display): the lobby is
// settled over its island, the host action runs, and frames are drawn at full speed until the
// chunk under the player's eye is on the GPU with nothing left to grow or mesh. Each repetition
// goes back to the lobby first; the median of the repetitions is the figure.
//
//   cmake --preset release && cmake --build --preset release --target client_bench
//   ./build/release/bench/client_bench --benchmark_filter=LobbyHost
#include "client/client_app.h"
#include "engine/render/camera.h"
#include "engine/runtime.h"
#include "game/hosting/custom_network_manager.h"
#include "game/hosting/main_menu.h"
#include "game/scenes/game_content.h"
#include "game/scenes/lobby_scene.h"
#include "game/startup/scene_keyword.h"
#include "net/network_client.h"
#include "net/network_discovery.h"
#include "net/network_manager.h"
#include "voxel/voxel_world.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

namespace qs::client {
namespace {

struct LobbyClient {
    LobbyClient() {
        if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        data = std::filesystem::temp_directory_path() / ("qs-lobby-bench-" + std::to_string(::getpid()));
        RuntimeOptions o;
        o.name = "game";
        o.dataDir = data.string();
        o.consoleLog = false;
        runtime = std::make_unique<Runtime>(o);
        game::RegisterGameContent(*runtime);
        game::LobbySceneSettings lobby;
        lobby.obeyServerMode = false;
        lobby.configureManager = [](game::CustomNetworkManager& m) {
            m.networkPort = 0;  // any free port: nothing else on the machine is in the way
            if (auto* d = m.GetComponent<net::NetworkDiscovery>()) {
                d->settings.port = static_cast<std::uint16_t>(40000 + ::getpid() % 20000);
                d->settings.broadcastAddress = "127.255.255.255";
            }
        };
        game::RegisterLobbyScene(*runtime, lobby);
        ClientSettings settings;
        settings.window.width = 1280;
        settings.window.height = 720;
        settings.window.hidden = true;
        settings.window.vsync = false;
        app = std::make_unique<ClientApp>(*runtime, settings);
        ok = app->Open();
        if (ok) runtime->scenes().LoadScene(game::SceneKeyword::LOBBY);
    }
    ~LobbyClient() {
        app.reset();
        runtime.reset();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
    // Frames (real time) until `done`; false after `limit` frames or a closed window.
    bool FramesUntil(const std::function<bool()>& done, int limit = 100000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            if (!app->Frame(1.0 / 60)) return false;
            app->window().SwapBuffers();
        }
        return false;
    }
    // The world of the current scene is grown and drawn around the camera, nothing in flight.
    bool Drawn() {
        voxel::VoxelWorld* world = voxel::VoxelWorld::Instance(*runtime);
        Camera* eye = Camera::Main(*runtime);
        if (!world || !eye || !world->isInitialized() || !app->terrain()) return false;
        const voxel::Chunk* here = world->GetChunkAt(glm::dvec3(eye->transform().position()) -
                                                     glm::dvec3(world->pivotOffset.x, 0, world->pivotOffset.z));
        return here && world->IsChunkRendered(*here) && world->pendingGenerations() == 0 &&
               app->terrain()->jobsInFlight() == 0 && app->terrain()->meshCount() > 0;
    }
    bool InLobby() {
        return runtime->scenes().ActiveName() == game::SceneKeyword::LOBBY &&
               runtime->scenes().FindObjectOfType<game::MainMenu>() && Drawn();
    }
    bool Playing() { return net::NetworkClient::For(*runtime).localPlayer() && Drawn(); }

    std::filesystem::path data;
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<ClientApp> app;
    bool ok = false;
};

void BM_LobbyHostToIslandDrawn(benchmark::State& state) {
    LobbyClient client;
    if (!client.ok) {
        state.SkipWithError("no window can be opened here");
        return;
    }
    for (auto _ : state) {
        if (!client.FramesUntil([&] { return client.InLobby(); })) {
            state.SkipWithError("the lobby never settled");
            return;
        }
        const auto pressed = std::chrono::steady_clock::now();
        client.runtime->scenes().FindObjectOfType<game::MainMenu>()->HostGame();
        if (!client.FramesUntil([&] { return client.Playing(); })) {
            state.SkipWithError("the game never came");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count());
        net::NetworkManager::Of(*client.runtime)->StopHost();
    }
}
BENCHMARK(BM_LobbyHostToIslandDrawn)->UseManualTime()->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qs::client
