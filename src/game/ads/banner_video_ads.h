// The second provider's banner at the top centre: loads until its first success, then follows
// the remote banner switch of the active scene on every scene load.
#pragma once

#include "engine/event.h"
#include "game/ads/video_ads_sdk.h"

#include <string>

namespace qs {
class PostScope;
class Runtime;
}

namespace qs::game {

class BannerVideoAds {
public:
    BannerVideoAds(Runtime& runtime, VideoAdsSdk& sdk, PostScope& mainThread, std::string adUnitId);
    ~BannerVideoAds();

    void Init();  // follows scene loads from now on
    void LoadBanner();
    void ShowBannerAd();
    bool IsCanShow();
    bool IsBannerIncluded() const { return _isBannerIncluded; }

private:
    void OnSceneLoaded();

    Runtime& _runtime;
    VideoAdsSdk& _sdk;
    PostScope& _mainThread;
    const video_ads::BannerPosition _bannerPosition = video_ads::BannerPosition::TOP_CENTER;
    const std::string _adUnitId;
    bool _isBannerIncluded = false;
    SubscriptionId _sceneLoaded = 0;
};

}  // namespace qs::game
