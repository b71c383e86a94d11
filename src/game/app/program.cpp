#include "game/app/program.h"

#include "engine/app_info.h"
#include "engine/data_folder.h"
#include "engine/frame_loop.h"
#include "engine/preferences.h"
#include "engine/runtime.h"
#include "game/hosting/headless_session.h"
#include "game/scenes/game_content.h"
#include "game/startup/scene_keyword.h"
#include "game/world/world_state.h"
#include "net/network_server.h"

#include <filesystem>

namespace qs::game {

std::unique_ptr<Runtime> MakeProgramRuntime(const ProgramOptions& options, const std::string& name) {
    RuntimeOptions ro;
    ro.name = name;
    ro.dataDir = ResolveDataDir(options.dataDir);
    auto runtime = std::make_unique<Runtime>(ro);
    runtime->log().AddFile((std::filesystem::path(ro.dataDir) / "logs" / (name + ".log")).string());
    net::ConnectionLimits& limits = net::NetworkServer::For(*runtime).connectionLimits;
    limits.maxPlayers = options.maxPlayers;
    limits.authenticationTimeout = options.authTimeout;
    if (!options.storeLink.empty()) AppInfo::SetStoreLink(*runtime, options.storeLink);
    runtime->scenes().RegisterScene(SceneKeyword::LOBBY, [](Scene&) {});
    GameContentSettings content;
    content.workerThreads = options.threads;
    RegisterGameContent(*runtime, content);
    return runtime;
}

int RunHeadless(const ProgramOptions& options, const std::atomic<bool>& stop) {
    auto runtime = MakeProgramRuntime(options, options.dedicated ? "server" : "game");
    Runtime& r = *runtime;
    r.log().Info("Quarrystead {} starting headless, data in {}", QS_VERSION, r.options().dataDir);
    r.scenes().LoadScene(SceneKeyword::LOBBY);
    r.Step(0);  // the lobby is loaded before a network mode starts
    WorldState::SetDedicatedServer(r, options.dedicated);
    if (options.host && !options.dedicated) AddHostStartUp(r, options);
    HeadlessSession session(r, options);
    const bool started = session.Start();
    FrameLoopSettings loop;
    loop.framesPerSecond = options.fps;
    loop.exitAfter = options.exitAfter > 0 ? options.exitAfter : session.DefaultExitAfter();
    if (started) RunFrameLoop(r, loop, stop, [&] { return session.KeepGoing(); });
    const int status = session.Finish();
    r.log().Info("Quarrystead stopping");
    r.prefs().Save();
    r.log().Flush();
    return status;
}

}  // namespace qs::game
