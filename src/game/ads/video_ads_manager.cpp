#include "game/ads/video_ads_manager.h"

#include "engine/runtime.h"
#include "game/ads/ads_services.h"
#include "game/ads/advertising_viewer.h"
#include "game/startup/coroutine_container.h"
#include "game/startup/yielders.h"

namespace qs::game {
namespace {

constexpr float BANNER_RETRY = 5;  // seconds between banner loads until one succeeds

}  // namespace

VideoAdsManager::VideoAdsManager(Runtime& runtime)
    : VideoAdsManager(runtime, AdsServices::Of(runtime).MakeVideoAdsSdk(runtime)) {}

VideoAdsManager::VideoAdsManager(Runtime& runtime, std::unique_ptr<VideoAdsSdk> sdk)
    : _runtime(runtime), _gameId(AdsServices::Of(runtime).settings.videoGameId), _mainThread(runtime),
      _sdk(std::move(sdk)) {}

VideoAdsManager::~VideoAdsManager() {
    _sdk.reset();  // its threads stop before the listeners they tell go away
}

void VideoAdsManager::Init(std::function<void()> callback) {
    try {
        _sdk->Initialize(_gameId, IS_TEST_MODE, this);
        _isInitialized = true;
        if (callback) callback();
    } catch (const std::exception& e) {
        _isInitialized = false;
        _runtime.log().Error("VideoAdsManager::Init the ads SDK could not be started: {}", e.what());
        throw;
    }
    const AdsSettings& settings = AdsServices::Of(_runtime).settings;
    _interstitialAdsShower =
        std::make_unique<InterstitialVideoAds>(*_sdk, _mainThread, _runtime.log(), settings.videoInterstitialId);
    _rewardAdsShower = std::make_unique<RewardedVideoAds>(*_sdk, _mainThread, _runtime.log(), settings.videoRewardedId);
    _rewardAdsShower->onDismissed = [this] { AdvertisingViewer::RewardedDismissed(_runtime).Invoke(); };
    _bannerVideoAds = std::make_unique<BannerVideoAds>(_runtime, *_sdk, _mainThread, settings.videoBannerId);
    _bannerVideoAds->Init();
    Runtime::Scope scope(_runtime);
    CoroutineContainer::Start(BannerRoutine());
}

void VideoAdsManager::OnInitializationComplete() {
    _mainThread.Post([this] {
        _runtime.log().Info("VideoAdsManager: ads initialization complete");
        _isInitialized = true;
    });
}

void VideoAdsManager::OnInitializationFailed(const std::string& error, const std::string& message) {
    _mainThread.Post([this, error, message] {
        _runtime.log().Error("VideoAdsManager: ads initialization failed: {} - {}", error, message);
        _isInitialized = false;
    });
}

// A start that failed before the ad objects were made leaves nothing to show ads with, even when
// the SDK reports completion later.
bool VideoAdsManager::IsSupportAndReady(AdTypes) { return _isInitialized && _rewardAdsShower; }

void VideoAdsManager::Show(std::function<void()> successCallback, std::function<void()> failCallback) {
    if (_rewardAdsShower) _rewardAdsShower->LoadAd(std::move(successCallback), std::move(failCallback));
}

void VideoAdsManager::ShowSkipped(std::function<void()> callback) {
    if (_interstitialAdsShower) _interstitialAdsShower->LoadAd(std::move(callback));
}

Routine VideoAdsManager::BannerRoutine() {
    // The weak copy lives in the coroutine's own frame, so it can be tested after the manager is
    // destroyed, when reading a member would not be valid.
    std::weak_ptr<bool> life = _life;
    while (!_bannerVideoAds->IsBannerIncluded()) {
        _bannerVideoAds->LoadBanner();
        co_await Yielders::Of(_runtime).Seconds(BANNER_RETRY);
        // Has to come straight after the wait: the manager may have gone meanwhile, and the loop
        // condition reads _bannerVideoAds.
        if (life.expired()) co_return;
    }
}

}  // namespace qs::game
