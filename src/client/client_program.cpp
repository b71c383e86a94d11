#include "client/client_program.h"

#include "client/client_app.h"
#include "client/frame_bench.h"
#include "client/graphics_settings.h"

#include "client/viewer/world_viewer.h"
#include "engine/preferences.h"
#include "engine/render/camera.h"
#include "engine/runtime.h"
#include "game/app/program.h"
#include "game/hosting/headless_session.h"
#include "game/scenes/game_content.h"
#include "game/hosting/custom_network_manager.h"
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

int Benchmark(ClientApp& app, int frames) {
    FrameBenchSettings settings;
    settings.frames = frames;
    const FrameBenchReport report = RunFrameBench(app, settings);
    std::printf("%s\n%s\n", report.ViewLine().c_str(), report.FiguresLine().c_str());
    std::fflush(stdout);
    return report.milliseconds.empty() ? 1 : 0;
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

// The program's runtime, with the world viewer's scene besides the game's, and the graphics
// settings the options and the preferences ask for.
std::unique_ptr<Runtime> MakeWindowedRuntime(const game::ProgramOptions& options, GraphicsSettings& graphics) {
    auto runtime = game::MakeProgramRuntime(options, "game");
    runtime->log().Info("Quarrystead {} starting, data in {}, content from {}", QS_VERSION, runtime->options().dataDir,
                        runtime->assetsDir());
    graphics = GraphicsSettings::Resolve(runtime->prefs(), options.viewDistance, options.fog, options.effects);
    WorldViewerSettings viewer;
    viewer.viewDistance = graphics.viewDistance;
    RegisterWorldViewer(*runtime, viewer);
    // The window's lobby: the menu over the island. The program has read server.config already
    // (a file that asks for server mode made it a headless server), so the lobby does not start one.
    game::LobbySceneSettings lobby;
    lobby.obeyServerMode = false;
    lobby.viewDistance = graphics.viewDistance;  // the island grows as far as the terrain is drawn
    lobby.configureManager = [options](game::CustomNetworkManager& m) { m.UseProgramOptions(options); };
    lobby.password = options.password;
    game::RegisterLobbyScene(*runtime, lobby);
    return runtime;
}

ClientSettings ClientSettingsFor(const game::ProgramOptions& options, const GraphicsSettings& graphics) {
    ClientSettings settings;
    settings.graphics = graphics;
    settings.window.width = options.width;
    settings.window.height = options.height;
    settings.window.fullscreen = options.fullscreen;
    settings.window.vsync = !options.noVsync && options.benchFrames == 0 && options.screenshot.empty();
    settings.fpsCap = options.fpsCap;
    settings.fixedTimestep = OffscreenWanted(options);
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
    GraphicsSettings graphics;
    auto runtime = MakeWindowedRuntime(options, graphics);
    Runtime& r = *runtime;
    int code = 0;
    {
        ClientApp app(r, ClientSettingsFor(options, graphics));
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
