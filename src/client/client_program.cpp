#include "client/client_program.h"

#include "client/client_app.h"

#include <GL/glew.h>
#include "client/viewer/viewer_controls.h"
#include "voxel/player/first_person_controller.h"
#include "client/viewer/world_viewer.h"
#include "engine/preferences.h"
#include "engine/render/camera.h"
#include "engine/runtime.h"
#include "game/app/program.h"
#include "game/hosting/headless_session.h"
#include "game/scenes/game_content.h"
#include "game/scenes/lobby_scene.h"
#include "game/startup/scene_keyword.h"
#include "game/world/world_state.h"
#include "voxel/voxel_world.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs::client {
namespace {

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

// Frames until the terrain around the eye is generated and on the GPU and has stayed so for a
// few frames, so figures measure drawing and not loading; at most `limit` frames. A host first
// shows the lobby and its player then falls onto the island, so "nothing pending" alone is met
// long before the eye's own chunks are drawn.
void SettleWorld(ClientApp& app, int limit) {
    constexpr int STEADY_FRAMES = 10;
    int steady = 0;
    for (int i = 0; i < limit && steady < STEADY_FRAMES; ++i) {
        if (!app.Frame(1.0 / 60.0)) return;
        app.window().SwapBuffers();
        auto* world = voxel::VoxelWorld::Instance(app.runtime());
        Camera* eye = Camera::Main(app.runtime());
        const voxel::Chunk* here = world && eye ? world->GetChunkAt(glm::dvec3(eye->transform().position())) : nullptr;
        const bool loaded = here && world->isInitialized() && world->IsChunkRendered(*here) &&
                            world->pendingGenerations() == 0 && app.terrain() && app.terrain()->jobsInFlight() == 0 &&
                            app.terrain()->meshCount() > 0;
        steady = loaded ? steady + 1 : 0;
    }
}

int Benchmark(ClientApp& app, int frames) {
    SettleWorld(app, 3000);
    std::vector<double> ms, calls, tris;
    for (int i = 0; i < frames; ++i) {
        // A slow turn on the spot, so the figures cover every direction of the view.
        if (auto* body = app.runtime().scenes().FindObjectOfType<voxel::FirstPersonController>()) {
            body->SetEnabled(false);
            if (auto* controls = body->GetComponent<ViewerControls>()) controls->SetEnabled(false);
            body->transform().Rotate({0, 360.0f / static_cast<float>(frames), 0});
        }
        const auto t0 = std::chrono::steady_clock::now();
        if (!app.Frame(1.0 / 60.0)) break;
        app.window().SwapBuffers();
        glFinish();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        calls.push_back(app.lastFrame().drawCalls);
        tris.push_back(static_cast<double>(app.lastFrame().triangles));
    }
    std::printf("frames %zu  frame time median %.2f ms  p99 %.2f ms  draw calls median %.0f  triangles median %.0f\n",
                ms.size(), Percentile(ms, 0.5), Percentile(ms, 0.99), Percentile(calls, 0.5), Percentile(tris, 0.5));
    std::fflush(stdout);
    return ms.empty() ? 1 : 0;
}

// Screenshots and benchmarks draw into the offscreen driver when there is no display.
bool OffscreenWanted(const game::ProgramOptions& options) {
    return !options.screenshot.empty() || options.benchFrames > 0;
}

// A window opens on a display, or offscreen when a screenshot or a benchmark asks for one.
// Otherwise `why` says why the program runs headless, when that was not asked for.
bool WindowWanted(const game::ProgramOptions& options, std::string& why) {
    if (options.dedicated || options.headless) return false;
    if (Window::IsDisplayDriver(Window::ProbeVideoDriver()) || OffscreenWanted(options)) return true;
    why = "No display found";
    return false;
}

// The program's runtime, with the world viewer's scene besides the game's.
std::unique_ptr<Runtime> MakeWindowedRuntime(const game::ProgramOptions& options) {
    auto runtime = game::MakeProgramRuntime(options, "game");
    runtime->log().Info("Quarrystead {} starting, data in {}", QS_VERSION, runtime->options().dataDir);
    WorldViewerSettings viewer;
    viewer.viewDistance = options.viewDistance;
    RegisterWorldViewer(*runtime, viewer);
    // The window's lobby: the menu over the island. The program has read server.config already
    // (a file that asks for server mode made it a headless server), so the lobby does not start one.
    game::LobbySceneSettings lobby;
    lobby.obeyServerMode = false;
    lobby.viewDistance = std::min(options.viewDistance, 8);
    game::RegisterLobbyScene(*runtime, lobby);
    return runtime;
}

ClientSettings ClientSettingsFor(const game::ProgramOptions& options) {
    ClientSettings settings;
    settings.window.width = options.width;
    settings.window.height = options.height;
    settings.window.fullscreen = options.fullscreen;
    settings.window.vsync = !options.noVsync && options.benchFrames == 0 && options.screenshot.empty();
    settings.fpsCap = options.fpsCap;
    settings.fixedTimestep = OffscreenWanted(options);
    settings.terrain.viewDistance = options.viewDistance;
    return settings;
}

// The world viewer alone, or the same start as the headless game (lobby, then --host or
// --connect), drawn. False when the game's session cannot start; `session` then holds it, to
// give the exit status.
bool StartFirstScene(Runtime& r, const game::ProgramOptions& options, std::unique_ptr<game::HeadlessSession>& session) {
    if (options.viewWorld) {
        r.scenes().LoadScene(VIEW_WORLD_SCENE);
        return true;
    }
    r.scenes().LoadScene(game::SceneKeyword::LOBBY);
    r.Step(0);  // the lobby is loaded before a network mode starts
    game::WorldState::SetDedicatedServer(r, false);
    if (options.host) game::AddHostStartUp(r, options);
    session = std::make_unique<game::HeadlessSession>(r, options);
    return session->Start();
}

// Draws --after-frames frames and writes the last one as a PNG; 0 once it is written.
int TakeScreenshot(ClientApp& app, const game::ProgramOptions& options, const std::atomic<bool>& stop,
                   const std::function<bool()>& keepGoing) {
    Runtime& r = app.runtime();
    int code = 1;
    for (int i = 0; i < options.afterFrames && !stop.load() && keepGoing(); ++i) {
        if (!app.Frame(1.0 / 60.0)) break;
        if (i + 1 == options.afterFrames) {
            std::string error;
            if (app.Capture().WritePng(options.screenshot, &error)) {
                r.log().Info("Screenshot written to {}", options.screenshot);
                code = 0;
            } else {
                r.log().Error("Screenshot could not be written: {}", error);
            }
        }
        app.window().SwapBuffers();
    }
    return code;
}

// The frames the options ask for — a benchmark, a screenshot, or play until stopped — then the
// end of the game's session; gives the exit status.
int RunFrames(ClientApp& app, const game::ProgramOptions& options, const std::atomic<bool>& stop,
              game::HeadlessSession* session) {
    // A window stays open whatever becomes of a join: a refused or failed one leaves the player in
    // the lobby, which says why. Only pictures and benchmarks end with their session.
    const bool pictures = !options.screenshot.empty() || options.benchFrames > 0;
    auto keepGoing = [&] { return !pictures || !session || session->KeepGoing(); };
    int code = 0;
    if (options.benchFrames > 0) code = Benchmark(app, options.benchFrames);
    else if (!options.screenshot.empty()) code = TakeScreenshot(app, options, stop, keepGoing);
    else app.Run(stop, options.exitAfter, keepGoing);
    if (session) {
        // A screenshot or a benchmark reports on itself, not on the session.
        const int status = session->Finish();
        if (options.screenshot.empty() && options.benchFrames == 0) code = status;
    }
    return code;
}

}  // namespace

int RunGame(const game::ProgramOptions& options, const std::atomic<bool>& stop) {
    if (std::string why; !WindowWanted(options, why)) return game::RunHeadless(options, stop, why);
    auto runtime = MakeWindowedRuntime(options);
    Runtime& r = *runtime;
    int code = 0;
    {
        ClientApp app(r, ClientSettingsFor(options));
        if (!app.Open()) {
            r.log().Error("No window could be opened");
            return 1;
        }
        std::unique_ptr<game::HeadlessSession> session;
        if (!StartFirstScene(r, options, session)) {
            code = session->Finish();
            r.log().Flush();
            return code;
        }
        code = RunFrames(app, options, stop, session.get());
    }
    r.log().Info("Quarrystead stopping");
    r.prefs().Save();
    r.log().Flush();
    return code;
}

}  // namespace qs::client
