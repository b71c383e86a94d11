// The SDKs the desktop game uses: both ad providers fetch IAB VAST 4 ads from the ad server of the
// settings and show image creatives in the game's UI; analytics speaks the measurement protocol.
// Without an ad server the ad SDKs start but never fill, so the providers answer not ready.
#pragma once

#include "game/ads/ads_services.h"

#include <memory>

namespace qs::game {

std::unique_ptr<MobileAdsSdk> MakeDesktopMobileAdsSdk(Runtime& runtime, const AdsSettings& settings);
std::unique_ptr<VideoAdsSdk> MakeDesktopVideoAdsSdk(Runtime& runtime, const AdsSettings& settings);
std::unique_ptr<AnalyticsSdk> MakeMeasurementAnalyticsSdk(Runtime& runtime, const AdsSettings& settings);

}  // namespace qs::game
