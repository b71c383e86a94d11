// What the ad and analytics glue of one runtime stands on: its settings, how it learns the system
// language and whether a network is there, which SDKs it builds, and how remote switches read. The
// program fills it from its options; tests put scriptable SDKs and a chosen language in.
#pragma once

#include "game/ads/analytics_sdk.h"
#include "game/ads/mobile_ads_sdk.h"
#include "game/ads/video_ads_sdk.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qs {
class Runtime;
}

namespace qs::game {

struct AdsSettings {
    // The VAST ad server both desktop providers ask (https URL); empty: no ads, providers not ready.
    std::string adServer;
    bool noDisplay = false;  // a process without a window shows no advertisement, whatever is configured
    // Ad unit ids of the Google provider.
    std::string bannerId = "quarrystead-banner";
    std::string interstitialId = "quarrystead-interstitial";
    std::string rewardedId = "quarrystead-rewarded";
    // The second provider's game id and unit ids.
    std::string videoGameId = "quarrystead";
    std::string videoInterstitialId = "Interstitial_Android";
    std::string videoRewardedId = "Rewarded_Android";
    std::string videoBannerId = "Banner_Android";

    float skippableTimeLimit = 30;  // seconds of real time a skippable ad may take before the game goes on; 0: no limit
    float skipAfter = 5;            // seconds before a skippable ad can be closed
    float rewardAfter = 15;         // seconds a rewarded ad counts down before its close button
    float requestTimeout = 10;      // seconds an ad or analytics request may take
    std::size_t maxResponseBytes = 256 * 1024;    // a VAST document larger than this is no fill
    std::size_t maxImageBytes = 4 * 1024 * 1024;  // an image creative larger than this is no fill

    // Analytics over the measurement protocol: unavailable unless both are set.
    std::string measurementId;
    std::string apiSecret;
    std::string analyticsEndpoint = "https://www.google-analytics.com/mp/collect";
};

// The preference through which the player switches analytics off (int: 1 off, 0 or absent on).
inline constexpr std::string_view ANALYTICS_OFF_PREF = "AnalyticsOff";

struct AdsServices {
    AdsSettings settings;
    std::function<std::string()> systemLanguage;  // empty: AppInfo::SystemLanguage
    std::function<bool()> hasNetwork;             // empty: any interface but loopback is up
    // Empty: the desktop SDKs, built from `settings`.
    std::function<std::unique_ptr<MobileAdsSdk>(Runtime&)> makeMobileAdsSdk;
    std::function<std::unique_ptr<VideoAdsSdk>(Runtime&)> makeVideoAdsSdk;
    std::function<std::unique_ptr<AnalyticsSdk>(Runtime&)> makeAnalyticsSdk;

    static AdsServices& Of(Runtime& runtime);

    std::string SystemLanguage() const;
    bool HasNetwork() const;
    // Whether anything could show an ad (an ad server, or SDKs put in), and whether analytics
    // could send (a measurement id with its secret, or an SDK put in). Without them the game
    // says once that they are off and never asks them again.
    bool AdsConfigured() const;
    bool AnalyticsConfigured() const;
    std::unique_ptr<MobileAdsSdk> MakeMobileAdsSdk(Runtime& runtime) const;
    std::unique_ptr<VideoAdsSdk> MakeVideoAdsSdk(Runtime& runtime) const;
    std::unique_ptr<AnalyticsSdk> MakeAnalyticsSdk(Runtime& runtime) const;
};

// A remote switch: `name` with the game and platform suffixes looked up in the remote
// configuration (ConfigLoader), read as True or False in any letter case. Empty when the key is absent, and
// (with a warning) when its value is neither word, so callers fall back to their default.
std::optional<bool> RemoteSwitch(Runtime& runtime, std::string_view name);

}  // namespace qs::game
