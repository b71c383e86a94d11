#include "client/client_program.h"

#include "client/client_app.h"

#include <GL/glew.h>
#include "client/viewer/viewer_controls.h"
#include "voxel/player/first_person_controller.h"
#include "client/viewer/world_viewer.h"
#include "engine/preferences.h"
#include "engine/runtime.h"
#include "game/app/program.h"
#include "game/hosting/headless_session.h"
#include "game/scenes/game_content.h"
#include "game/startup/scene_keyword.h"
#include "game/world/world_state.h"
#include "voxel/voxel_world.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace qs::client {
namespace {

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

// Frames until the world around the eye is generated and meshed, so figures measure drawing
// and not loading; at most `limit` frames.
void SettleWorld(ClientApp& app, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (!app.Frame(1.0 / 60.0)) return;
        app.window().SwapBuffers();
        auto* world = voxel::VoxelWorld::Instance(app.runtime());
        if (world && world->isInitialized() && world->pendingGenerations() == 0 && app.terrain() &&
            app.terrain()->jobsInFlight() == 0 && i > 30)
            return;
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

}  // namespace

int RunGame(const game::ProgramOptions& options, const std::atomic<bool>& stop) {
    if (options.dedicated || options.headless) return game::RunHeadless(options, stop);
    const bool offscreenWanted = !options.screenshot.empty() || options.benchFrames > 0;
    const std::string driver = Window::ProbeVideoDriver();
    if (!Window::IsDisplayDriver(driver) && !offscreenWanted) {
        std::fprintf(stderr, "No display found (video driver \"%s\"); running headless\n", driver.c_str());
        return game::RunHeadless(options, stop);
    }

    auto runtime = game::MakeProgramRuntime(options, "game");
    Runtime& r = *runtime;
    r.log().Info("Quarrystead {} starting, data in {}", QS_VERSION, r.options().dataDir);
    WorldViewerSettings viewer;
    viewer.viewDistance = options.viewDistance;
    RegisterWorldViewer(r, viewer);

    ClientSettings settings;
    settings.window.width = options.width;
    settings.window.height = options.height;
    settings.window.fullscreen = options.fullscreen;
    settings.window.vsync = !options.noVsync && options.benchFrames == 0 && options.screenshot.empty();
    settings.fpsCap = options.fpsCap;
    settings.fixedTimestep = offscreenWanted;
    settings.terrain.viewDistance = options.viewDistance;
    int code = 0;
    {
        ClientApp app(r, settings);
        if (!app.Open()) {
            r.log().Error("No window could be opened");
            return 1;
        }
        // The same start as the headless game (lobby, then --host or --connect), drawn.
        std::unique_ptr<game::HeadlessSession> session;
        if (options.viewWorld) {
            r.scenes().LoadScene(VIEW_WORLD_SCENE);
        } else {
            r.scenes().LoadScene(game::SceneKeyword::LOBBY);
            r.Step(0);
            game::WorldState::SetDedicatedServer(r, false);
            if (options.host) game::AddHostStartUp(r, options);
            session = std::make_unique<game::HeadlessSession>(r, options);
            if (!session->Start()) {
                code = session->Finish();
                r.log().Flush();
                return code;
            }
        }
        auto keepGoing = [&] { return !session || session->KeepGoing(); };
        if (options.benchFrames > 0) {
            code = Benchmark(app, options.benchFrames);
        } else if (!options.screenshot.empty()) {
            code = 1;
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
        } else {
            app.Run(stop, options.exitAfter, keepGoing);
        }
        if (session) {
            const int status = session->Finish();
            if (options.screenshot.empty() && options.benchFrames == 0) code = status;
        }
    }
    r.log().Info("Quarrystead stopping");
    r.prefs().Save();
    r.log().Flush();
    return code;
}

}  // namespace qs::client
