// The second provider, used where the system language is Russian: loads nothing ahead; each
// request loads an ad and shows it as soon as it has loaded. Ready as soon as its start was asked
// for without error; a start the SDK later reports failed makes it not ready again.
#pragma once

#include "game/ads/ads_manager.h"
#include "game/ads/banner_video_ads.h"
#include "game/ads/interstitial_video_ads.h"
#include "engine/post_scope.h"
#include "game/ads/rewarded_video_ads.h"
#include "game/ads/video_ads_sdk.h"

#include <memory>
#include <string>

namespace qs {
class Runtime;
}

namespace qs::game {

class VideoAdsManager : public AdsManager, public video_ads::InitializationListener {
public:
    static constexpr bool IS_TEST_MODE = false;

    explicit VideoAdsManager(Runtime& runtime);  // the SDK the runtime's ads services make
    VideoAdsManager(Runtime& runtime, std::unique_ptr<VideoAdsSdk> sdk);
    ~VideoAdsManager() override;

    std::string Name() const override { return _name; }
    bool IsSupportAndReady(AdTypes adType) override;
    void Init(std::function<void()> callback) override;
    void Show(std::function<void()> successCallback, std::function<void()> failCallback) override;
    void ShowSkipped(std::function<void()> callback) override;

    void OnInitializationComplete() override;
    void OnInitializationFailed(const std::string& error, const std::string& message) override;

    bool isInitialized() const { return _isInitialized; }
    BannerVideoAds* banner() const { return _bannerVideoAds.get(); }

private:
    Routine BannerRoutine();

    Runtime& _runtime;
    bool _isInitialized = false;
    const std::string _gameId;
    const std::string _name;  // never set: the log has always named this provider with nothing
    std::shared_ptr<bool> _life = std::make_shared<bool>(true);
    PostScope _mainThread;
    std::unique_ptr<VideoAdsSdk> _sdk;
    std::unique_ptr<InterstitialVideoAds> _interstitialAdsShower;
    std::unique_ptr<RewardedVideoAds> _rewardAdsShower;
    std::unique_ptr<BannerVideoAds> _bannerVideoAds;
};

}  // namespace qs::game
