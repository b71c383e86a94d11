#include "game/ads/ads_services.h"

#include "engine/app_info.h"
#include "engine/runtime.h"
#include "game/ads/desktop_ads_sdks.h"

#include <algorithm>
#include <cctype>

namespace qs::game {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

AdsServices& AdsServices::Of(Runtime& runtime) { return runtime.Static<AdsServices>(); }

std::string AdsServices::SystemLanguage() const { return systemLanguage ? systemLanguage() : AppInfo::SystemLanguage(); }

bool AdsServices::HasNetwork() const {
    return hasNetwork ? hasNetwork() : AppInfo::InternetReachability() != NetworkReachability::NotReachable;
}

std::unique_ptr<MobileAdsSdk> AdsServices::MakeMobileAdsSdk(Runtime& runtime) const {
    return makeMobileAdsSdk ? makeMobileAdsSdk(runtime) : MakeDesktopMobileAdsSdk(runtime, settings);
}

std::unique_ptr<VideoAdsSdk> AdsServices::MakeVideoAdsSdk(Runtime& runtime) const {
    return makeVideoAdsSdk ? makeVideoAdsSdk(runtime) : MakeDesktopVideoAdsSdk(runtime, settings);
}

std::unique_ptr<AnalyticsSdk> AdsServices::MakeAnalyticsSdk(Runtime& runtime) const {
    return makeAnalyticsSdk ? makeAnalyticsSdk(runtime) : MakeMeasurementAnalyticsSdk(runtime, settings);
}

std::optional<bool> RemoteSwitch(Runtime& runtime, std::string_view name) {
    const std::string key = std::string(name) + REMOTE_GAME_SUFFIX + REMOTE_PLATFORM_SUFFIX;
    auto& lookup = AdsServices::Of(runtime).remoteLookup;
    std::optional<std::string> value = lookup ? lookup(key) : std::nullopt;
    if (!value) return std::nullopt;
    if (EqualsIgnoringCase(*value, "true")) return true;
    if (EqualsIgnoringCase(*value, "false")) return false;
    runtime.log().Warning("Remote switch {} is '{}', neither True nor False; the default applies", key, *value);
    return std::nullopt;
}

}  // namespace qs::game
