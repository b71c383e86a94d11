#include "game/startup/config_loader.h"

#include "engine/http/http_client.h"
#include "engine/runtime.h"
#include "game/startup/current_runtime.h"
#include "game/startup/coroutine_container.h"
#include "game/startup/yielders.h"

#include <pugixml.hpp>

#include <cassert>
#include <unordered_map>
#include <fmt/format.h>

namespace qs::game {
namespace {

struct ConfigLoaderStatics {
    ConfigLoaderSettings settings;
    std::map<std::string, std::string> Data;
    // Per name, the lowest suffix that may still be free. Data never shrinks, so every suffix below
    // it is taken, and the search for a free one starts there instead of at 0 each time: a
    // document of thousands of repeats costs one probe each, not thousands.
    std::unordered_map<std::string, int> nextSuffix;
    bool isDataReady = false;
    bool toldNoServer = false;
    Event<> OnDataLoaded;
};

ConfigLoaderStatics& StaticsOf(Runtime& runtime) { return runtime.Static<ConfigLoaderStatics>(); }

// The host part of "scheme://host[:port]/path", brackets of an IPv6 literal removed.
std::string HostOf(const std::string& url) {
    auto start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    const auto end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (const auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    if (authority.starts_with('[')) return authority.substr(1, authority.find(']') - 1);
    return authority.substr(0, authority.find(':'));
}

bool IsLoopback(const std::string& host) {
    return host == "localhost" || host == "::1" || host.starts_with("127.");
}

bool Reachable(Runtime& runtime, const std::string& url) {
    if (IsLoopback(HostOf(url))) return true;
    const auto& check = StaticsOf(runtime).settings.reachability;
    const NetworkReachability r = check ? check() : AppInfo::InternetReachability();
    return r != NetworkReachability::NotReachable;
}

// Keeps what follows the last colon, so "cfg:Ad" gives "Ad". Names that differ by prefix alone
// therefore share one key and are told apart by suffix.
std::string LocalName(const char* name) {
    std::string n = name;
    const auto colon = n.rfind(':');
    return colon == std::string::npos ? n : n.substr(colon + 1);
}

// The text of a leaf: every text and CDATA child, in order.
std::string TextOf(const pugi::xml_node& leaf) {
    // pugixml keeps text and CDATA as separate children, so text a, a CDATA section b and text c
    // are joined to "abc". An element without text gives an empty string, which is still stored.
    std::string text;
    for (const auto& child : leaf.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    return text;
}

// Gathers leaves depth-first in document order, which decides which of several repeats gets the
// plain key. A root without child elements is itself a leaf.
struct LeafCollector : pugi::xml_tree_walker {
    std::vector<std::pair<std::string, std::string>> leaves;
    bool for_each(pugi::xml_node& node) override {
        if (node.type() == pugi::node_element && !node.find_child([](const pugi::xml_node& c) {
                return c.type() == pugi::node_element;
            }))
            leaves.emplace_back(LocalName(node.name()), TextOf(node));
        return true;
    }
};

}  // namespace

void ConfigLoader::Configure(Runtime& runtime, ConfigLoaderSettings settings) {
    StaticsOf(runtime).settings = std::move(settings);
}

const ConfigLoaderSettings& ConfigLoader::Settings(Runtime& runtime) { return StaticsOf(runtime).settings; }

std::string ConfigLoader::FTP_URL(Runtime& runtime) {
    const auto& host = StaticsOf(runtime).settings.host;
    if (host.empty()) return {};
    return fmt::format("https://{}:{}/", host, FTP_PORT);
}

// A full url wins over the host. The empty string from FTP_URL is passed on unchanged, since
// LoadConfig reads an empty address as no server.
std::string ConfigLoader::CONFIG_URL(Runtime& runtime) {
    const auto& s = StaticsOf(runtime).settings;
    if (!s.url.empty()) return s.url;
    const std::string base = FTP_URL(runtime);
    return base.empty() ? base : base + CONFIG_FILE;
}

RoutineHandle ConfigLoader::LoadConfig() { return LoadConfig(CurrentRuntime()); }

RoutineHandle ConfigLoader::LoadConfig(Runtime& runtime) {
    auto& statics = StaticsOf(runtime);
    const std::string url = CONFIG_URL(runtime);
    if (url.empty()) {
        if (!statics.toldNoServer)
            runtime.log().Info("Remote configuration is off: no configuration server is set (--config-host or --config-url)");
        statics.toldNoServer = true;
        return {};
    }
    // The lambda outlives this call inside the routine, so it copies a pointer and refers to no
    // local. A body that SaveConfigData refuses is not fetched again, because LoadData ends after
    // its handler whatever the outcome.
    Runtime* r = &runtime;
    auto store = [r](const std::string& body) { SaveConfigData(*r, body); };
    return CoroutineContainer::Of(runtime).StartCoroutine(LoadData(runtime, url, store));
}

// The url and handler are taken by value so they live in the coroutine frame across the waits; the
// runtime must outlive the routine. With 50 attempts and 3 seconds after each, a run that stays
// offline gives up after about 150 seconds of game time.
Routine ConfigLoader::LoadData(Runtime& runtime, std::string url, std::function<void(const std::string&)> handler,
                               int attempts) {
    // A reference, so a Configure call during the run changes the limits of the next request,
    // though not its url.
    const auto& settings = StaticsOf(runtime).settings;
    for (int i = 0; i < attempts; ++i) {
        if (!Reachable(runtime, url)) {
            co_await Yielders::Of(runtime).Seconds(RETRY_WAIT);
            continue;
        }
        http::HttpRequest request;
        request.url = url;
        request.timeout = settings.requestTimeout;
        request.maxBodyBytes = settings.maxBodyBytes;
        // The handle lives in this routine: if the routine ends with its runner, the transfer stops.
        http::HttpRequestHandle download = http::HttpClient::Of(runtime).Send(std::move(request));
        while (!download.IsDone()) co_await WaitForNextFrame{};
        const http::HttpResult& result = download.Result();
        if (result.Ok()) {
            // The result is a reference obtained from the handle, so the body is copied before the
            // handle is released.
            const std::string body = result.body;
            download = {};
            handler(body);
            co_return;
        }
        runtime.log().Error("Fail get to connect:{}.<b>Error:</b>{} Wait retry:{}", url, result.error, i);
        // A missing document stays missing: asking again would only repeat the same answer. The
        // status decides, not the error text, which a transport message could match by chance.
        if (result.status == 404) co_return;
        download = {};
        co_await Yielders::Of(runtime).Seconds(RETRY_WAIT);
    }
    runtime.log().Error("Fail get to connect:" + url + ". All repeats.");
}

// The checks all stand before the first change to Data, so a refusal leaves the table, the ready
// flag and the subscribers untouched.
bool ConfigLoader::SaveConfigData(Runtime& runtime, const std::string& text, std::string* why) {
    auto& statics = StaticsOf(runtime);
    auto refuse = [&](const std::string& reason) {
        runtime.log().Warning("Remote configuration refused: {}", reason);
        if (why) *why = reason;
        return false;
    };
    // The cap is inclusive: by default 262144 bytes pass and 262145 are refused. It is checked
    // here as well as in the request, because text can be passed in without a download.
    if (text.size() > statics.settings.maxBodyBytes)
        return refuse(fmt::format("the document has {} bytes, more than {}", text.size(), statics.settings.maxBodyBytes));
    pugi::xml_document doc;
    // The default flags expand only the five predefined entities and character references; a
    // DOCTYPE's own entities, external ones above all, are never read or expanded.
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default);
    if (!parsed)
        return refuse(fmt::format("not a well-formed XML document: {} at byte {}", parsed.description(), parsed.offset));
    // pugixml accepts several top-level elements, so the single root has to be checked by
    // counting.
    int roots = 0;
    for (const auto& child : doc.children())
        if (child.type() == pugi::node_element) ++roots;
    if (roots != 1) return refuse(fmt::format("not a well-formed XML document: {} root elements", roots));

    LeafCollector collector;
    doc.traverse(collector);
    for (auto& [name, value] : collector.leaves) {
        std::string key = name;
        // The first Ad stays Ad, the second becomes Ad_0, the third Ad_1. If an element really
        // named Ad_0 was stored before the second Ad, the loop finds it taken and uses Ad_1,
        // leaving nextSuffix at 2.
        if (statics.Data.contains(key)) {
            int& n = statics.nextSuffix[name];
            do key = fmt::format("{}_{}", name, n++);
            while (statics.Data.contains(key));
        }
        statics.Data.emplace(std::move(key), std::move(value));
    }
    // Flag and table are complete before the event, so a subscriber can look values up at once.
    statics.isDataReady = true;
    statics.OnDataLoaded.Invoke();
    return true;
}

bool ConfigLoader::TryGetValue(const std::string& key, const std::string& gamePrefix, const std::string& platformPrefix,
                               std::string& value) {
    return TryGetValue(CurrentRuntime(), key, gamePrefix, platformPrefix, value);
}

// One exact lookup of the three parts joined in this order, with no fallback to the bare key. On a
// miss, value keeps what the caller put there.
bool ConfigLoader::TryGetValue(Runtime& runtime, const std::string& key, const std::string& gamePrefix,
                               const std::string& platformPrefix, std::string& value) {
    const auto& data = StaticsOf(runtime).Data;
    const auto it = data.find(key + gamePrefix + platformPrefix);
    if (it == data.end()) return false;
    value = it->second;
    return true;
}

const std::map<std::string, std::string>& ConfigLoader::Data(Runtime& runtime) { return StaticsOf(runtime).Data; }

bool ConfigLoader::isDataReady(Runtime& runtime) { return StaticsOf(runtime).isDataReady; }

Event<>& ConfigLoader::OnDataLoaded(Runtime& runtime) { return StaticsOf(runtime).OnDataLoaded; }

}  // namespace qs::game
