// What the program knows about itself and the machine: the version it was built as, the platform,
// the system language by English name (from the locale environment), whether any network is
// reachable, and opening a web link in the user's browser.
#pragma once

#include <string>
#include <string_view>

struct ifaddrs;

namespace qs {

class Log;

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

struct LinkOpenerSettings {
    std::string program = "xdg-open";  // looked up in PATH; started without a shell
    bool waitForExit = false;          // block until it exits (tests); otherwise reaped in the background
};

class AppInfo {
public:
    static std::string Version();   // the build's version, "0.1.0"
    static std::string Platform();  // "Linux", ...

    // English name of the language of LC_ALL, else LC_MESSAGES, else LANG; "Unknown" when none
    // is set or the language is not known.
    static std::string SystemLanguage();
    // "ru_RU.UTF-8" -> "Russian", "en_US" -> "English", "C" or "xx" -> "Unknown".
    static std::string LanguageFromLocale(std::string_view locale);

    // Reachable when any interface other than loopback is up with an IPv4 or a routable IPv6
    // address. Sends nothing.
    static NetworkReachability InternetReachability();
    static NetworkReachability ReachabilityOf(const ::ifaddrs* interfaces);

    // Opens an http or https link with the desktop's opener; anything else is refused and logged.
    static bool OpenUrl(const std::string& url, Log& log, const LinkOpenerSettings& settings = {});
    static bool IsWebUrl(std::string_view url);
};

}  // namespace qs
