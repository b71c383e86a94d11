// The Google provider: starts its SDK, waits for the mediation adapters, keeps one rewarded and
// one interstitial ad loaded ahead, shows them on request, and a top banner in the scenes the
// remote configuration switches it on for. Every SDK event is handed to the main thread.
#pragma once

#include "engine/event.h"
#include "game/ads/ads_manager.h"
#include "engine/post_scope.h"
#include "game/ads/mobile_ads_sdk.h"

#include <functional>
#include <memory>
#include <string>

namespace qs {
class Runtime;
}

namespace qs::game {

class AdMobManager : public AdsManager {
public:
    explicit AdMobManager(Runtime& runtime);  // the SDK the runtime's ads services make
    AdMobManager(Runtime& runtime, std::unique_ptr<MobileAdsSdk> sdk);
    ~AdMobManager() override;

    std::string Name() const override { return "AdMobManager"; }
    bool IsSupportAndReady(AdTypes adType) override;
    void Init(std::function<void()> callback) override;
    void Show(std::function<void()> successCallback, std::function<void()> failCallback) override;
    void ShowSkipped(std::function<void()> callback) override;

    void HandleInitCompleteAction(const mobile_ads::InitializationStatus& initStatus);
    void ExecuteInMainThread(std::function<void()> execute);
    bool IsCanShow();
    mobile_ads::AdRequest CreateAdRequest() const { return {}; }
    void RequestAndLoadInterstitialAd();
    void RequestAndLoadRewardedAd();

    // Raised after every rewarded load ends, loaded or failed.
    static Event<>& onAdsLoad(Runtime& runtime);

    bool isInitialized() const { return _isInitialized; }
    bool isBannerReady() const { return _isBannerReady; }

private:
    Routine InitAdapters(mobile_ads::InitializationStatus initStatus);
    Routine InitBanner();
    void FollowBannerSwitch();
    bool Alive(const std::weak_ptr<bool>& life) const { return !life.expired(); }

    Runtime& _runtime;
    const std::string BANNER_ID;
    const std::string INTERSTIAL_AD_ID;
    const std::string REWARD_AD_ID;
    std::function<void()> _onSuccessfulInit;
    bool _isInitialized = false;
    std::shared_ptr<mobile_ads::InterstitialAd> _interstitialAd;
    std::shared_ptr<mobile_ads::RewardedAd> _rewardedAd;
    std::shared_ptr<mobile_ads::BannerView> _bannerView;
    bool _isInterstitialLoading = false;
    bool _isInterstitialWatched = false;
    bool _isRewardedLoading = false;
    bool _isRewardedWatched = false;
    bool _isBannerReady = false;
    SubscriptionId _sceneLoadedSubscription = 0;

    std::shared_ptr<bool> _life = std::make_shared<bool>(true);  // routines and delayed loads check it
    PostScope _mainThread;
    std::unique_ptr<MobileAdsSdk> _sdk;  // last: its threads stop before the rest goes
};

}  // namespace qs::game
