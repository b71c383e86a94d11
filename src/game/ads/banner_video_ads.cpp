#include "game/ads/banner_video_ads.h"

#include "engine/runtime.h"
#include "game/ads/ads_manager.h"
#include "game/ads/ads_services.h"
#include "engine/post_scope.h"

namespace qs::game {

BannerVideoAds::BannerVideoAds(Runtime& runtime, VideoAdsSdk& sdk, PostScope& mainThread,
                               std::string adUnitId)
    : _runtime(runtime), _sdk(sdk), _mainThread(mainThread), _adUnitId(std::move(adUnitId)) {}

BannerVideoAds::~BannerVideoAds() {
    if (_sceneLoaded) _runtime.scenes().sceneLoaded.Unsubscribe(_sceneLoaded);
}

// Meant to be called once: a second call would overwrite the id that the destructor needs to
// unsubscribe the first handler, which holds `this`.
void BannerVideoAds::Init() {
    _sceneLoaded = _runtime.scenes().sceneLoaded.Subscribe([this](Scene&) { OnSceneLoaded(); });
}

void BannerVideoAds::LoadBanner() {
    _sdk.SetBannerPosition(_bannerPosition);
    video_ads::BannerLoadOptions options;
    options.loadCallback = [this] {
        // The switch is read when the posted work runs, so the scene active then decides, not the
        // one that asked for the load.
        _mainThread.Post([this] {
            _runtime.log().Info("Banner loaded");
            _isBannerIncluded = true;
            if (IsCanShow())
                ShowBannerAd();
            else
                _sdk.HideBanner();
        });
    };
    options.errorCallback = [this](const std::string& message) {
        _mainThread.Post([this, message] { _runtime.log().Info("Banner Error: {}", message); });
    };
    _sdk.LoadBanner(_adUnitId, std::move(options));
}

void BannerVideoAds::ShowBannerAd() { _sdk.ShowBanner(_adUnitId, {[] {}, [] {}, [] {}}); }

bool BannerVideoAds::IsCanShow() {
    // A scene named "Menu" looks up "Menu_Banner". Without a value the banner stays hidden, the
    // opposite of the default for full-screen ads.
    return RemoteSwitch(_runtime, _runtime.scenes().ActiveName() + std::string(AdsManager::BannerPrefix))
        .value_or(false);
}

void BannerVideoAds::OnSceneLoaded() {
    if (!_isBannerIncluded) return;
    if (IsCanShow())
        ShowBannerAd();
    else
        _sdk.HideBanner();
}

}  // namespace qs::game
