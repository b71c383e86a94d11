/*
 * Reports facts about the build and the machine, and passes web links to an external opener
 * program. The methods are static and hold no state; the store link is the one value kept, in a
 * slot of the runtime it was set on. IsWebUrl guards a link when SetStoreLink stores it and again
 * when OpenUrl launches it, and OpenStoreLink goes through OpenUrl. The language and network
 * queries read the environment and the interface list anew on every call, so nothing has to be
 * initialised first.
 */
#include "engine/app_info.h"

#include "engine/log.h"
#include "engine/runtime.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

// POSIX leaves this declaration to the program; posix_spawnp below needs it to hand the opener our
// environment.
extern char** environ;

namespace qs {
namespace {

// ISO 639 codes of the languages a player's system may report, by English name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 48> LANGUAGES{{
    {"af", "Afrikaans"},  {"ar", "Arabic"},     {"eu", "Basque"},      {"be", "Belarusian"}, {"bg", "Bulgarian"},
    {"ca", "Catalan"},    {"zh", "Chinese"},    {"cs", "Czech"},       {"da", "Danish"},     {"nl", "Dutch"},
    {"en", "English"},    {"et", "Estonian"},   {"fo", "Faroese"},     {"fi", "Finnish"},    {"fr", "French"},
    {"de", "German"},     {"el", "Greek"},      {"he", "Hebrew"},      {"iw", "Hebrew"},     {"hu", "Hungarian"},
    {"is", "Icelandic"},  {"id", "Indonesian"}, {"in", "Indonesian"},  {"it", "Italian"},    {"ja", "Japanese"},
    {"ko", "Korean"},     {"lv", "Latvian"},    {"lt", "Lithuanian"},  {"nb", "Norwegian"},  {"nn", "Norwegian"},
    {"no", "Norwegian"},  {"pl", "Polish"},     {"pt", "Portuguese"},  {"ro", "Romanian"},   {"ru", "Russian"},
    {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"}, {"bs", "SerboCroatian"}, {"sh", "SerboCroatian"},
    {"sk", "Slovak"},     {"sl", "Slovenian"},  {"es", "Spanish"},     {"sv", "Swedish"},    {"th", "Thai"},
    {"tr", "Turkish"},    {"uk", "Ukrainian"},  {"vi", "Vietnamese"},  {"hi", "Hindi"},
}};

bool UsableAddress(const sockaddr* addr) {
    // getifaddrs may list an interface that has no address at all, with a null pointer here.
    if (!addr) return false;
    if (addr->sa_family == AF_INET) {
        auto* in = reinterpret_cast<const sockaddr_in*>(addr);
        return (ntohl(in->sin_addr.s_addr) >> 24) != 127 && in->sin_addr.s_addr != 0;
    }
    if (addr->sa_family == AF_INET6) {
        auto* in6 = reinterpret_cast<const sockaddr_in6*>(addr);
        // Link-local and loopback addresses reach nothing beyond this machine's own link.
        return !IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) &&
               !IN6_IS_ADDR_UNSPECIFIED(&in6->sin6_addr);
    }
    // Other families, such as the link-layer entries Linux lists per interface, do not count as a
    // network address.
    return false;
}

// Per runtime, as every setting is: a host and the clients of a test each have their own.
struct StoreLinkSetting {
    std::string url;
};

}  // namespace

std::string AppInfo::Version() { return QS_VERSION; }

std::string AppInfo::Platform() {
#if defined(__linux__)
    return "Linux";
#elif defined(__APPLE__)
    return "macOS";
#elif defined(_WIN32)
    return "Windows";
#else
    return "Unknown";
#endif
}

std::string AppInfo::LanguageFromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    std::size_t end = locale.find_first_of("_.@-");
    // Without a separator `end` is npos and substr takes the whole string. "pt-BR" is cut at index
    // 2 and gives "pt", hence "Portuguese".
    std::string code(locale.substr(0, end));
    // The cast to unsigned char is required: tolower is undefined for negative values, which a
    // plain char can hold.
    for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [iso, name] : LANGUAGES)
        if (iso == code) return std::string(name);
    return "Unknown";
}

std::string AppInfo::SystemLanguage() {
    // The first variable that is set and not empty decides, even when its language is unknown:
    // LC_ALL=C with LANG=de_DE gives "Unknown", not "German".
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) return LanguageFromLocale(v);
    return "Unknown";
}

NetworkReachability AppInfo::ReachabilityOf(const ::ifaddrs* interfaces) {
    for (const ::ifaddrs* i = interfaces; i; i = i->ifa_next) {
        // The list has one entry per address, so an interface may come up several times; one
        // usable entry is enough. An empty or null list ends as NotReachable.
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        if (UsableAddress(i->ifa_addr)) return NetworkReachability::ReachableViaLocalAreaNetwork;
    }
    return NetworkReachability::NotReachable;
}

NetworkReachability AppInfo::InternetReachability() {
    ::ifaddrs* list = nullptr;
    // On failure no list was allocated, so there is nothing to free on this path.
    if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    NetworkReachability r = ReachabilityOf(list);
    freeifaddrs(list);
    return r;
}

bool AppInfo::IsWebUrl(std::string_view url) {
    std::string_view rest;
    auto startsWith = [&](std::string_view scheme) {
        if (url.size() < scheme.size()) return false;
        for (std::size_t i = 0; i < scheme.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        rest = url.substr(scheme.size());
        return true;
    };
    if (!startsWith("https://") && !startsWith("http://")) return false;
    if (rest.empty() || rest.front() == '/') return false;  // no host
    // No blanks or control characters: the opener gets exactly one well-formed argument.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool AppInfo::OpenUrl(const std::string& url, Log& log, const LinkOpenerSettings& settings) {
    if (!IsWebUrl(url)) {
        log.Warning("OpenUrl: refused '{}': only http and https links are opened", url);
        return false;
    }
    pid_t pid = 0;
    // argv takes pointers to mutable chars, so both strings are copied into locals that outlive
    // the spawn call.
    std::string program = settings.program;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    // The opener (and the browser it may start) must not inherit our sockets and save files: a
    // browser holding the game port would keep the next game from binding it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 0 to 2 stay open, so the opener still shares our standard streams.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The url travels as a single argv entry with no shell to interpret it. The call returns the
    // error number itself instead of setting errno, which is why `rc` goes to strerror.
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        log.Error("OpenUrl: cannot start {}: {}", program, std::strerror(rc));
        return false;
    }
    log.Info("OpenUrl: opening {}", url);
    if (settings.waitForExit) {
        int status = 0;
        // A signal can interrupt the wait before the child has exited; only that case is retried.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // An opener killed by a signal counts as failed, just like one with a non-zero exit code.
        bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!ok) log.Warning("OpenUrl: {} failed for {}", program, url);
        return ok;
    }
    // The opener may outlive this call (some wait for the browser); reap it without blocking.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // Here true means only that the opener was started; its exit status is known only with
    // waitForExit.
    return true;
}

bool AppInfo::SetStoreLink(Runtime& runtime, const std::string& url) {
    if (!IsWebUrl(url)) {
        runtime.log().Warning("Store link '{}' refused: it must be an http or https link", url);
        return false;
    }
    runtime.Static<StoreLinkSetting>().url = url;
    return true;
}

const std::string& AppInfo::StoreLink(Runtime& runtime) { return runtime.Static<StoreLinkSetting>().url; }

bool AppInfo::OpenStoreLink(Runtime& runtime, const LinkOpenerSettings& settings) {
    // Refers to the string stored in the runtime, which stays empty until SetStoreLink accepts a
    // link.
    const std::string& url = StoreLink(runtime);
    if (url.empty()) {
        runtime.log().Info("No store link is configured; nothing to open");
        return false;
    }
    return OpenUrl(url, runtime.log(), settings);
}

}  // namespace qs
