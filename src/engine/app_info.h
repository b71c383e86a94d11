// What the program knows about itself and the machine: the version it was built as, the platform,
// the system language by English name (from the locale environment), whether any network is
// reachable, and opening a web link in the user's browser — among them the game's store page,
// whose address is a deployment setting kept per runtime.
#pragma once

#include <string>
#include <string_view>

struct ifaddrs;

namespace qs {

class Log;
class Runtime;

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

    // The store page the rating prompt sends players to. A setting of the deployment, not of the
    // code: empty until configured. Anything but a well-formed http or https link is refused with
    // a warning and leaves the previous link in place.
    static bool SetStoreLink(Runtime& runtime, const std::string& url);
    static const std::string& StoreLink(Runtime& runtime);
    // Opens the configured store link with OpenUrl; without one it logs a line and opens nothing.
    static bool OpenStoreLink(Runtime& runtime, const LinkOpenerSettings& settings = {});
};

}  // namespace qs
