#include "game/app/program.h"

#include "engine/app_info.h"
#include "engine/data_folder.h"
#include "engine/frame_loop.h"
#include "engine/frame_times.h"
#include "engine/game_object.h"
#include "engine/http/http_client.h"
#include "engine/preferences.h"
#include "engine/runtime.h"
#include "game/ads/ads_services.h"
#include "game/ads/advertising_viewer.h"
#include "game/ads/firebase_init.h"
#include "game/startup/dont_destroy_on_load.h"
#include "game/hosting/headless_session.h"
#include "game/operations/server_operations.h"
#include "game/scenes/game_content.h"
#include "game/startup/config_loader.h"
#include "game/startup/scene_keyword.h"
#include "game/world/world_persistence.h"
#include "game/world/world_state.h"
#include "net/network_server.h"

#include <filesystem>

namespace qs::game {

namespace {

void ApplyAdsOptions(Runtime& r, const ProgramOptions& options) {
    AdsSettings& ads = AdsServices::Of(r).settings;
    // An empty option leaves the setting as it was, so the ids can have defaults. The ad server is
    // assigned directly instead: without the option it is empty, which VastAdLoader takes as not
    // configured.
    auto set = [](std::string& setting, const std::string& option) {
        if (!option.empty()) setting = option;
    };
    ads.adServer = options.adServer;
    set(ads.bannerId, options.admobBannerId);
    set(ads.interstitialId, options.admobInterstitialId);
    set(ads.rewardedId, options.admobRewardedId);
    set(ads.videoGameId, options.videoAdsGameId);
    set(ads.videoInterstitialId, options.videoAdsInterstitialId);
    set(ads.videoRewardedId, options.videoAdsRewardedId);
    set(ads.videoBannerId, options.videoAdsBannerId);
    ads.skippableTimeLimit = static_cast<float>(options.skippableAdLimit);
    ads.measurementId = options.analyticsId;
    ads.apiSecret = options.analyticsSecret;
    // Written only when the option was given, so a run without it keeps the saved choice. The
    // value is 1 for "off" and 0 for any other text.
    if (!options.analytics.empty()) r.prefs().SetInt(std::string(ANALYTICS_OFF_PREF), options.analytics == "off");
}

}  // namespace

// The start-up holder with the program's services, in the order they start: the ad service
// selection, then analytics. It marks itself to survive scene loads on its first frame, so the
// services are started once per run.
void AddStartUpServices(Runtime& r) {
    GameObject& holder = r.scenes().Active().CreateObject("StartUpServices");
    auto& startUp = holder.AddComponent<DontDestroyOnLoad>();
    startUp.initializableItems.push_back(&holder.AddComponent<AdvertisingViewer>());
    startUp.initializableItems.push_back(&holder.AddComponent<FirebaseInit>());
}

std::unique_ptr<Runtime> MakeProgramRuntime(const ProgramOptions& options, const std::string& name) {
    RuntimeOptions ro;
    ro.name = name;
    ro.dataDir = ResolveDataDir(options.dataDir);
    auto runtime = std::make_unique<Runtime>(ro);
    ServerSettingsFile::Install(*runtime, options.serverConfig);
    runtime->log().AddFile((std::filesystem::path(ro.dataDir) / "logs" / (name + ".log")).string());
    net::ConnectionLimits& limits = net::NetworkServer::For(*runtime).connectionLimits;
    limits.maxPlayers = options.maxPlayers;
    limits.authenticationTimeout = options.authTimeout;
    if (!options.storeLink.empty()) AppInfo::SetStoreLink(*runtime, options.storeLink);
    http::HttpClient::Of(*runtime).Configure({.caFile = options.caFile});
    ConfigLoader::Configure(*runtime, {.host = options.configHost, .url = options.configUrl});
    // Without a window the lobby is only where a process waits between games; a window makes it
    // the main menu (RegisterLobbyScene), which downloads the remote configuration on every visit.
    runtime->scenes().RegisterScene(SceneKeyword::LOBBY, [](Scene&) {});
    WorldPersistenceSettings& saves = WorldPersistence::Settings(*runtime);
    saves.enabled = true;
    saves.name = options.world;
    saves.interval = options.saveInterval;
    GameContentSettings content;
    content.workerThreads = options.threads;
    content.seed = options.seed;
    content.dayLength = options.dayLength;
    if (options.itemLyingTime > 0) content.items.lyingTime = static_cast<float>(options.itemLyingTime);
    RegisterGameContent(*runtime, content);
    ApplyAdsOptions(*runtime, options);
    // A dedicated server has no player to show an ad to.
    if (!options.dedicated) AddStartUpServices(*runtime);
    return runtime;
}

// Counts only options that say what to do. Options that merely tune a run, such as maxPlayers,
// seed or fps, do not make this true, and benchFrames counts from 1 upwards.
bool AsksForAMode(const ProgramOptions& options) {
    return options.dedicated || options.host || !options.connect.empty() || options.discover || options.viewWorld ||
           !options.screenshot.empty() || options.benchFrames > 0;
}

void ReadServerConfig(ProgramOptions& options) {
    options.serverConfig = ServerSettingsFile::ReadFromWorkingDirectory();
    if (options.serverConfig.serverMode && !AsksForAMode(options)) {
        options.dedicated = true;
        options.dedicatedByServerConfig = true;
    }
}

namespace {

void TellWhereToJoin(Runtime& r, const ProgramOptions& options, const std::string& why) {
    const std::string what = why.empty() ? "Dedicated server" : why + ", so this runs as a dedicated server";
    r.log().Info("{}", HeadlessSession::JoinLine(r, what, options.bindAddress, !options.password.empty()));
}

// The run's frame figure, for whoever compares runs (the soak script reads it).
void ReportFrameTimes(Runtime& r) {
    const FrameTimes& t = FrameTimes::Of(r);
    if (t.count() == 0) return;
    r.log().Info("Frame time over {} frames: median {:.2f} ms, p99 {:.2f} ms, longest {:.2f} ms", t.count(),
                 t.RunQuantile(0.5) * 1000, t.RunQuantile(0.99) * 1000, t.longest() * 1000);
}

}  // namespace

int RunHeadless(const ProgramOptions& asked, const std::atomic<bool>& stop, const std::string& why) {
    ProgramOptions options = asked;
    std::string reason = why;
    if (options.dedicatedByServerConfig && reason.empty()) reason = "server.config asks for server mode";
    if (!AsksForAMode(options)) {
        options.dedicated = true;
        if (reason.empty()) reason = "Headless and asked for nothing else";
    }
    auto runtime = MakeProgramRuntime(options, options.dedicated ? "server" : "game");
    Runtime& r = *runtime;
    AdsServices::Of(r).settings.noDisplay = true;
    r.log().Info("Quarrystead {} starting headless, data in {}, content from {}", QS_VERSION, r.options().dataDir, r.assetsDir());
    r.scenes().LoadScene(SceneKeyword::LOBBY);
    r.Step(0);  // the lobby is loaded before a network mode starts
    WorldState::SetDedicatedServer(r, options.dedicated);
    if (options.host && !options.dedicated) AddHostStartUp(r, options);
    HeadlessSession session(r, options);
    const bool started = session.Start();
    FrameLoopSettings loop;
    loop.framesPerSecond = options.fps;
    loop.exitAfter = options.exitAfter > 0 ? options.exitAfter : session.DefaultExitAfter();
    if (started && options.dedicated) TellWhereToJoin(r, options, reason);
    else if (!reason.empty()) r.log().Info("{}; running headless", reason);
    std::unique_ptr<ServerOperations> operations;
    if (started && options.dedicated) operations = std::make_unique<ServerOperations>(r, options);
    if (started)
        RunFrameLoop(r, loop, stop, [&] { return session.KeepGoing() && !(operations && operations->stopRequested()); });
    if (operations) operations->BeforeStop();
    const int status = session.Finish();
    if (options.dedicated) ReportFrameTimes(r);
    operations.reset();
    r.log().Info("Quarrystead stopping");
    r.prefs().Save();
    r.log().Flush();
    return status;
}

}  // namespace qs::game
