// The remote configuration: one XML document downloaded from the configuration server and
// flattened into a table of string keys and values held for the whole run. Every element without
// child elements is an entry (local name -> text); a name seen again is stored as name_0, name_1...
// so the first value of a name always wins. Lookups add the game and platform suffixes:
// TryGetValue("NewGameAd", GAME_PREFIX, PLATFORM_PREFIX, v) reads "NewGameAd_Quarrystead_Android".
//
// The server is a deployment setting with no default: a host name alone gives
// https://HOST:2221/Config.xml, a whole https url may be given instead. Without either the loader
// says so once and never downloads. The document is outside input: its size is capped, a document
// that is not well-formed is refused whole, and entities are never resolved.
#pragma once

#include "engine/app_info.h"
#include "engine/event.h"
#include "engine/routine.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>

namespace qs {
class Runtime;
}

namespace qs::game {

struct ConfigLoaderSettings {
    std::string host;  // host name of the configuration server; empty: none
    std::string url;   // the document's whole https url; takes the place of `host` when set
    std::size_t maxBodyBytes = 256 * 1024;  // bytes of document accepted
    double requestTimeout = 15;             // seconds one attempt may take
    // Whether the internet can be reached; empty: AppInfo::InternetReachability. A server on a
    // loopback address needs no internet and is always tried.
    std::function<NetworkReachability()> reachability;
};

class ConfigLoader {
public:
    static constexpr const char* GAME_PREFIX = "_Quarrystead";
    static constexpr const char* PLATFORM_PREFIX = "_Android";
    static constexpr const char* SHOP_LINK = "market://details?id=com.quarrystead";
    static constexpr int FTP_PORT = 2221;
    static constexpr const char* CONFIG_FILE = "Config.xml";
    static constexpr int MAX_ATTEMPTS = 50;
    static constexpr float RETRY_WAIT = 3;  // seconds of game time between attempts

    static void Configure(Runtime& runtime, ConfigLoaderSettings settings);
    static const ConfigLoaderSettings& Settings(Runtime& runtime);
    // "https://HOST:2221/" for the configured host; empty without one.
    static std::string FTP_URL(Runtime& runtime);
    // The configured url, else FTP_URL + "Config.xml"; empty when no server is configured.
    static std::string CONFIG_URL(Runtime& runtime);

    // Starts the download on the persistent runner of routines; the body is stored with
    // SaveConfigData. Without a server it logs that once per runtime and returns no handle.
    static RoutineHandle LoadConfig();  // the current runtime
    static RoutineHandle LoadConfig(Runtime& runtime);

    // Up to `attempts` tries of `url`, RETRY_WAIT apart (offline tries count too); a 404 ends at
    // once. `handler` gets the body of the first successful answer.
    static Routine LoadData(Runtime& runtime, std::string url, std::function<void(const std::string&)> handler,
                            int attempts = MAX_ATTEMPTS);

    // Parses `text` and adds every leaf element to Data. A document that is not well-formed
    // stores nothing, logs why and returns false; `why`, when given, receives the reason.
    static bool SaveConfigData(Runtime& runtime, const std::string& text, std::string* why = nullptr);

    static bool TryGetValue(const std::string& key, const std::string& gamePrefix, const std::string& platformPrefix,
                            std::string& value);  // the current runtime
    static bool TryGetValue(Runtime& runtime, const std::string& key, const std::string& gamePrefix,
                            const std::string& platformPrefix, std::string& value);

    static const std::map<std::string, std::string>& Data(Runtime& runtime);
    static bool isDataReady(Runtime& runtime);
    // Raised on the main thread after a document has been stored.
    static Event<>& OnDataLoaded(Runtime& runtime);
};

}  // namespace qs::game
