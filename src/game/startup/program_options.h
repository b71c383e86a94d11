// What the command line asks a program to do. Parsed in app/ (the only place that sees the
// option parser) and handed to the game's program code; it sits in the lowest game folder
// because hosting, the scenes and the desktop client all read it.
#pragma once

#include "game/startup/server_settings_file.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace qs::game {

struct ProgramOptions {
    std::string dataDir;     // empty: the default data folder
    bool dedicated = false;  // run the server without a local player or window
    bool headless = false;   // no window even where there is a display
    double exitAfter = 0;    // seconds; 0 runs until SIGINT or SIGTERM
    double fps = 60;         // frames per second of the headless loop

    // The network (both programs). Defaults also come from QS_PORT, QS_PASSWORD,
    // QS_DISCOVERY_PORT and QS_DISCOVERY_ADDRESS.
    std::uint16_t port = 7777;                     // UDP game port served or joined; 0: any free port (serving)
    std::string password;                          // required (serving) or presented (joining)
    std::uint16_t discoveryPort = 47777;           // UDP port of LAN discovery
    std::string discoveryAddress = "255.255.255.255";  // where discovery requests are broadcast
    std::string connect;                           // HOST[:PORT] to join headless
    bool discover = false;                         // list the servers on the LAN, then end
    bool host = false;                             // host a game at once (the start-up's two steps), no lobby
    // Serving (QS_MAX_PLAYERS, QS_AUTH_TIMEOUT): who the server lets in, and for how long a
    // connection may stay without having authenticated.
    int maxPlayers = 16;            // authenticated players at once
    double authTimeout = 5;         // seconds
    // Serving (QS_BIND): the IPv4 address the game port and LAN discovery listen on; empty: every address.
    std::string bindAddress;
    // Chunk generation threads of the voxel world (QS_THREADS); 0: every usable CPU but one.
    int threads = 0;
    // Seed of the island a new game grows (QS_SEED); 0: a random one. A game that continues keeps its own.
    std::int32_t seed = 0;
    // Serving or hosting (QS_WORLD, QS_SAVE_INTERVAL): the save the world is kept in,
    // <data dir>/saves/<world>.qsworld, and how often a changed world is saved.
    std::string world = "default";
    double saveInterval = 120;  // seconds; 0: only when stopping and when the operator asks
    // Dedicated server (QS_METRICS_PORT, QS_METRICS_ADDRESS): where the metrics are served; port 0: nowhere.
    std::uint16_t metricsPort = 0;
    std::string metricsAddress = "127.0.0.1";
    // Seconds of a whole day and night on a server's island (QS_DAY_LENGTH); 0 stops the clock;
    // -1: the content's (world.json).
    double dayLength = -1;
    // Serving (QS_ITEM_LYING_TIME): seconds a dropped item or an arrow lies before it goes; 0: the game's default.
    double itemLyingTime = 0;
    std::string storeLink;          // https link of the game's store page (QS_STORE_LINK); empty: none
    // Comparing sessions: at exit, print one hash over every modified chunk this process holds.
    bool worldHash = false;
    // ... and while running, log it every this many seconds when it changed (0: only at exit).
    double worldHashEvery = 0;
    // At exit, write one line per chunk this process holds (position, modified or not, content hash):
    // two processes' files say chunk by chunk where they hold the same terrain. Empty: none.
    std::string chunkHashes;
    std::string bot;  // action script a joining headless client runs on its player; empty: none
    // World options given on the command line (--cannibals, --birds, --wildlife, --island-size),
    // by preference key (world_options.h); they override server.config's.
    std::map<std::string, float, std::less<>> worldOptions;
    // server.config of the working directory, read once when the program starts (ReadServerConfig).
    ServerSettingsFile serverConfig;
    bool dedicatedByServerConfig = false;  // server.config's serverMode made this a dedicated server

    // The window (quarrystead only).
    bool viewWorld = false;  // the island with a first-person walker, no network
    std::string screenshot;  // PNG written after `afterFrames` frames, then the program ends
    int afterFrames = 120;   // frames rendered before the screenshot
    int width = 1280, height = 720;  // window size in pixels
    bool fullscreen = false;
    double fpsCap = 0;       // frames per second at most; 0: no cap beyond vsync
    bool noVsync = false;
    int benchFrames = 0;     // render this many frames, print frame-time figures, then end
    int viewDistance = 0;    // chunks; 0: as the preferences keep it (8 at first)
    std::string fog;         // "on" or "off": kept in the preferences; empty: keep it
    std::string effects;     // "on" or "off": swaying plants, clouds, smoke, shake; kept likewise

    // Remote services (QS_CONFIG_HOST, QS_CONFIG_URL, QS_CA_FILE): the configuration server has no
    // default, so without one nothing is downloaded.
    std::string configHost;    // host name: the document is https://HOST:2221/Config.xml
    std::string configUrl;     // the document's whole https url, in place of configHost
    std::string caFile;        // PEM file of certificates trusted beside the system's store
    bool printConfig = false;  // download the configuration once, print it as key = value lines, end

    // Ads and analytics (quarrystead only). Defaults also come from QS_AD_SERVER,
    // QS_SKIPPABLE_AD_LIMIT, QS_ANALYTICS_ID and QS_ANALYTICS_SECRET; empty ids keep the built-in ones.
    std::string adServer;            // https URL of the VAST ad server; empty: no ads are shown
    std::string admobBannerId, admobInterstitialId, admobRewardedId;  // the Google provider's ad units
    std::string videoAdsGameId, videoAdsInterstitialId, videoAdsRewardedId, videoAdsBannerId;  // the second provider's
    double skippableAdLimit = 30;    // seconds a skippable ad may hold up a new game; 0: no limit
    std::string analyticsId;         // measurement id of the analytics service
    std::string analyticsSecret;     // its measurement protocol API secret
    std::string analytics;           // "on" or "off": stored as the player's choice; empty: keep it
};

}  // namespace qs::game
