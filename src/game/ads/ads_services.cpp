#include "game/ads/ads_services.h"

#include "engine/app_info.h"
#include "engine/runtime.h"
#include "game/ads/desktop_ads_sdks.h"
#include "game/startup/config_loader.h"

#include <algorithm>
#include <cctype>

namespace qs::game {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal does not check where `b` ends.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which a plain char can hold for
               // non-ASCII text, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

AdsServices& AdsServices::Of(Runtime& runtime) { return runtime.Static<AdsServices>(); }

std::string AdsServices::SystemLanguage() const { return systemLanguage ? systemLanguage() : AppInfo::SystemLanguage(); }

bool AdsServices::HasNetwork() const {
    return hasNetwork ? hasNetwork() : AppInfo::InternetReachability() != NetworkReachability::NotReachable;
}

bool AdsServices::AdsConfigured() const {
    return !settings.noDisplay && (!settings.adServer.empty() || makeMobileAdsSdk || makeVideoAdsSdk);
}

bool AdsServices::AnalyticsConfigured() const {
    return (!settings.measurementId.empty() && !settings.apiSecret.empty()) || makeAnalyticsSdk;
}

std::unique_ptr<MobileAdsSdk> AdsServices::MakeMobileAdsSdk(Runtime& runtime) const {
    // A replacement maker is passed only the runtime; `settings` go to the desktop SDK alone.
    return makeMobileAdsSdk ? makeMobileAdsSdk(runtime) : MakeDesktopMobileAdsSdk(runtime, settings);
}

std::unique_ptr<VideoAdsSdk> AdsServices::MakeVideoAdsSdk(Runtime& runtime) const {
    return makeVideoAdsSdk ? makeVideoAdsSdk(runtime) : MakeDesktopVideoAdsSdk(runtime, settings);
}

std::unique_ptr<AnalyticsSdk> AdsServices::MakeAnalyticsSdk(Runtime& runtime) const {
    return makeAnalyticsSdk ? makeAnalyticsSdk(runtime) : MakeMeasurementAnalyticsSdk(runtime, settings);
}

std::optional<bool> RemoteSwitch(Runtime& runtime, std::string_view name) {
    std::string value;
    if (!ConfigLoader::TryGetValue(runtime, std::string(name), ConfigLoader::GAME_PREFIX,
                                   ConfigLoader::PLATFORM_PREFIX, value))
        return std::nullopt;
    // The document's text may carry the layout's white space around the word.
    const auto first = value.find_first_not_of(" \t\r\n");
    const auto last = value.find_last_not_of(" \t\r\n");
    // A value of nothing but white space has no first character; substr would throw on npos, so it
    // becomes an empty word and ends in the warning below. "\n True " is cut to "True" and reads
    // as true, while "1" gives the warning and no value.
    const std::string word = first == std::string::npos ? "" : value.substr(first, last - first + 1);
    if (EqualsIgnoringCase(word, "true")) return true;
    if (EqualsIgnoringCase(word, "false")) return false;
    runtime.log().Warning("Remote switch {}{}{} is '{}', neither True nor False; the default applies", name,
                          ConfigLoader::GAME_PREFIX, ConfigLoader::PLATFORM_PREFIX, value);
    return std::nullopt;
}

}  // namespace qs::game
