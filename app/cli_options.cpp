#include "app/cli_options.h"

#include "game/hosting/headless_session.h"
#include "game/objects/item_sweeper.h"
#include "game/startup/world_options.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <map>

namespace qs::app {
namespace {

// "1280x720" -> 1280, 720; sizes from 64 to 16384 pixels.
bool ParseSize(const std::string& text, int& width, int& height) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    // The second %c is there to catch trailing text: "1280x720" fills three fields and passes,
    // "1280x720p" fills four and "1280x" only two, so both are refused. The separator is read as
    // any character and compared afterwards, which lets a capital X through as well.
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X')) return false;
    if (w < 64 || h < 64 || w > 16384 || h > 16384) return false;
    // The outputs are written only after every test has passed, so a caller's earlier width and
    // height survive a refused text.
    width = w;
    height = h;
    return true;
}

}  // namespace

std::optional<int> ParseCommandLine(int argc, char** argv, ProgramKind kind, game::ProgramOptions& options) {
    const bool server = kind == ProgramKind::DedicatedServer;
    std::string size;
    CLI::App cli(server ? "Quarrystead dedicated server (headless, no display libraries)"
                        : "Quarrystead: survival and battle on a voxel island");
    cli.set_version_flag("--version", std::string("Quarrystead ") + QS_VERSION);
    cli.add_option("--data-dir", options.dataDir,
                   "Folder for preferences, saves and logs (default: $XDG_DATA_HOME/quarrystead)");
    cli.add_option("--exit-after", options.exitAfter, "Leave cleanly after this many seconds (0: run until stopped)")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--fps", options.fps, "Frames per second of the headless frame loop")
        ->check(CLI::Range(1.0, 1000.0));
    // Network settings of both programs; environment variables give deployments their defaults.
    cli.add_option("--port", options.port, "UDP game port to serve or join (0 when serving: any free port)")
        ->envname("QS_PORT")->capture_default_str();
    cli.add_option("--password", options.password, "Password the server requires or the client presents")
        ->envname("QS_PASSWORD");
    cli.add_option("--discovery-port", options.discoveryPort, "UDP port of LAN discovery")
        ->envname("QS_DISCOVERY_PORT")->check(CLI::Range(1, 65535))->capture_default_str();
    cli.add_option("--discovery-address", options.discoveryAddress, "Broadcast address of LAN discovery requests")
        ->envname("QS_DISCOVERY_ADDRESS")->capture_default_str();
    cli.add_option("--max-players", options.maxPlayers, "Players a server lets in at once")
        ->envname("QS_MAX_PLAYERS")->check(CLI::Range(1, 256))->capture_default_str();
    cli.add_option("--auth-timeout", options.authTimeout,
                   "Seconds a new connection has to authenticate before the server closes it")
        ->envname("QS_AUTH_TIMEOUT")->check(CLI::Range(0.5, 600.0))->capture_default_str();
    cli.add_option("--bind", options.bindAddress,
                   "IPv4 address the game port and LAN discovery listen on when serving (default: every address)")
        ->envname("QS_BIND")->check(CLI::ValidIPV4);
    cli.add_option("--threads", options.threads, "Chunk generation threads (0: every CPU this process may use but one)")
        ->envname("QS_THREADS")->check(CLI::Range(0, 256))->capture_default_str();
    cli.add_option("--item-lying-time", options.itemLyingTime,
                   "Seconds a dropped item or an arrow lies in the world before it goes (default " +
                       std::to_string(static_cast<int>(game::ItemSweeperSettings{}.lyingTime)) + ")")
        ->envname("QS_ITEM_LYING_TIME")->check(CLI::Range(1.0, 86400.0));
    cli.add_option("--seed", options.seed, "Seed of the island a new game grows, 1 to 2147483647 (0: a random one)")
        ->envname("QS_SEED")->check(CLI::Range(0, 2147483647));
    // The world options, as the lobby's sliders set them; they override server.config's.
    std::map<std::string, float> worldOptions;
    for (const game::WorldOption& o : game::WORLD_OPTIONS) {
        const std::string name(o.option);
        cli.add_option_function<float>(
               "--" + name, [&worldOptions, o](const float& v) { worldOptions[std::string(o.preference)] = v; },
               "World option " + std::string(o.fileKey) + " of server.config, " + std::to_string(int(o.minValue)) +
                   " to " + std::to_string(int(o.maxValue)) + " (default " + std::to_string(int(o.defaultValue)) +
                   "; kept for later games)")
            ->check(CLI::Range(o.minValue, o.maxValue))
            ->check([](const std::string& v) {
                return v.find_first_not_of("0123456789") == std::string::npos ? std::string() : std::string("a whole number");
            });
    }
    cli.add_option("--world", options.world,
                   "Save the served world is kept in and continued from (DATA_DIR/saves/NAME.qsworld)")
        ->envname("QS_WORLD")->capture_default_str()->check([](const std::string& v) {
            const bool ok = !v.empty() && v.size() <= 64 && v.find_first_not_of(
                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") == std::string::npos;
            return ok ? std::string() : std::string("expected 1 to 64 letters, digits, '_' or '-'");
        });
    cli.add_option("--save-interval", options.saveInterval,
                   "Seconds between saves of a changed world (0: only when stopping and on the console's save)")
        ->envname("QS_SAVE_INTERVAL")->check(CLI::Range(0.0, 86400.0))->capture_default_str();
    cli.add_option("--metrics-port", options.metricsPort,
                   "Dedicated server: serve its metrics at http://ADDRESS:PORT/metrics (0: not at all)")
        ->envname("QS_METRICS_PORT")->check(CLI::Range(0, 65535));
    cli.add_option("--metrics-address", options.metricsAddress, "IPv4 address the metrics are served on")
        ->envname("QS_METRICS_ADDRESS")->check(CLI::ValidIPV4)->capture_default_str();
    cli.add_option("--day-length", options.dayLength,
                   "Seconds of a whole day and night on the island a server runs (0: the time stands still; default: 1200)")
        ->envname("QS_DAY_LENGTH")->check(CLI::Range(0.0, 604800.0));
    // Remote services.
    cli.add_option("--config-host", options.configHost,
                   "Host name of the configuration server (the document is https://HOST:2221/Config.xml)")
        ->envname("QS_CONFIG_HOST");
    cli.add_option("--config-url", options.configUrl, "Whole https url of the configuration document, in place of --config-host")
        ->envname("QS_CONFIG_URL")
        ->check([](const std::string& v) {
            return v.rfind("https://", 0) == 0 ? std::string() : std::string("expected an https:// url");
        });
    cli.add_option("--ca-file", options.caFile, "PEM file of extra trusted certificates, beside the system's store")
        ->envname("QS_CA_FILE")->check(CLI::ExistingFile);
    if (!server)
        cli.add_flag("--print-config", options.printConfig,
                     "Download the configuration once, print it as key = value lines and end (1 when the download fails)");
    cli.add_flag("--world-hash", options.worldHash,
                 "At exit print \"world hash HASH over N modified chunks\": one hash of every modified chunk's content, to compare processes");
    cli.add_option("--world-hash-every", options.worldHashEvery,
                   "While running, log \"World hash now HASH over N modified chunks\" every SECONDS when it changed")
        ->check(CLI::Range(0.05, 3600.0));
    cli.add_option("--chunk-hashes", options.chunkHashes,
                   "At exit write FILE: one line \"X Y Z MODIFIED HASH\" per chunk this process holds, to compare processes chunk by chunk");
    if (!server) {
        cli.add_option("--store-link", options.storeLink, "https link of the game's store page")
            ->envname("QS_STORE_LINK");
        CLI::Option* connect = cli.add_option("--connect", options.connect,
                       "Join the server at HOST[:PORT] (or a URI --discover printed) headless and report what happens")
            ->check([](const std::string& v) {
                return game::ParseHostAndPort(v, 1) ? std::string() : std::string("expected ") + game::HOST_AND_PORT_FORMS;
            });
        cli.add_option("--bot", options.bot, "With --connect: run this action script on the player (README: Bot scripts)")
            ->needs(connect);
        cli.add_flag("--discover", options.discover, "List the servers found on the local network, then end");
        cli.add_flag("--dedicated", options.dedicated, "Run a dedicated server without a window or local player");
        cli.add_flag("--headless", options.headless, "Never open a window");
        cli.add_flag("--host", options.host, "Host a game at once (with LAN advertising), without the lobby");
        cli.add_flag("--view-world", options.viewWorld, "Walk the island alone, without a network (content viewer)");
        cli.add_option("--screenshot", options.screenshot, "Write a PNG of the window after --after-frames frames, then quit");
        cli.add_option("--after-frames", options.afterFrames, "Frames rendered before --screenshot")->check(CLI::Range(1, 1000000));
        cli.add_option("--size", size, "Window size in pixels, WIDTHxHEIGHT")->check([](const std::string& v) {
            int w = 0, h = 0;
            return ParseSize(v, w, h) ? std::string() : std::string("expected WIDTHxHEIGHT, e.g. 1280x720");
        });
        cli.add_flag("--fullscreen", options.fullscreen, "Start in full screen (F11 toggles)");
        cli.add_option("--fps-cap", options.fpsCap, "Frames per second at most (0: vsync only)")->check(CLI::Range(0.0, 1000.0));
        cli.add_flag("--no-vsync", options.noVsync, "Do not wait for the display's refresh");
        cli.add_option("--bench-frames", options.benchFrames, "Render this many frames, print frame times, draw calls and triangles, then quit")
            ->check(CLI::Range(1, 1000000));
        cli.add_option("--view-distance", options.viewDistance, "Terrain drawn around the eye, in chunks (kept in the preferences)")
            ->check(CLI::Range(2, 32));
        cli.add_option("--fog", options.fog, "Distance fog on or off (kept in the preferences)")->check(CLI::IsMember({"on", "off"}));
        cli.add_option("--effects", options.effects, "Swaying plants, clouds, smoke and shake on or off (kept in the preferences)")
            ->check(CLI::IsMember({"on", "off"}));
        // Ads and analytics: deployment settings, none of them with a built-in server.
        cli.add_option("--ad-server", options.adServer, "https URL of the VAST ad server (none: no ads)")
            ->envname("QS_AD_SERVER");
        cli.add_option("--admob-banner-id", options.admobBannerId, "Ad unit id of the Google provider's banner");
        cli.add_option("--admob-interstitial-id", options.admobInterstitialId, "Ad unit id of its skippable ad");
        cli.add_option("--admob-rewarded-id", options.admobRewardedId, "Ad unit id of its rewarded ad");
        cli.add_option("--video-ads-game-id", options.videoAdsGameId, "Game id of the second ad provider");
        cli.add_option("--video-ads-interstitial-id", options.videoAdsInterstitialId, "Its skippable ad unit id");
        cli.add_option("--video-ads-rewarded-id", options.videoAdsRewardedId, "Its rewarded ad unit id");
        cli.add_option("--video-ads-banner-id", options.videoAdsBannerId, "Its banner ad unit id");
        cli.add_option("--skippable-ad-limit", options.skippableAdLimit,
                       "Seconds a skippable ad may hold up a new game (0: no limit)")
            ->envname("QS_SKIPPABLE_AD_LIMIT")->check(CLI::Range(0.0, 3600.0))->capture_default_str();
        cli.add_option("--analytics-id", options.analyticsId, "Measurement id of the analytics service")
            ->envname("QS_ANALYTICS_ID");
        cli.add_option("--analytics-secret", options.analyticsSecret, "API secret of its measurement protocol")
            ->envname("QS_ANALYTICS_SECRET");
        cli.add_option("--analytics", options.analytics, "Switch analytics on or off (kept as the player's choice)")
            ->check(CLI::IsMember({"on", "off"}));
    }
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return cli.exit(e);
    }
    if (server) options.dedicated = true;
    options.worldOptions.insert(worldOptions.begin(), worldOptions.end());
    if (!size.empty()) ParseSize(size, options.width, options.height);
    // Without a window these would wait for frames that are never drawn.
    const char* needsWindow = options.viewWorld ? "--view-world"
                              : !options.screenshot.empty() ? "--screenshot"
                              : options.benchFrames > 0    ? "--bench-frames"
                                                           : nullptr;
    if (options.headless && needsWindow) {
        std::cerr << "--headless cannot be used with " << needsWindow << ", which needs a window\n";
        return 2;
    }
    return std::nullopt;
}

}  // namespace qs::app
