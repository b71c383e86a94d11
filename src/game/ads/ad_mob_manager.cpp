#include "game/ads/ad_mob_manager.h"

#include "engine/runtime.h"
#include "engine/scene.h"
#include "game/ads/ads_services.h"
#include "game/ads/advertising_viewer.h"
#include "game/startup/coroutine_container.h"
#include "game/startup/yielders.h"

namespace qs::game {
namespace {

struct AdMobStatics {
    Event<> onAdsLoad;
};

// Each check follows a wait of one second and the limit is tested with "greater than", so an
// adapter that is not ready delays the start until the fifth check, about five seconds.
constexpr int MAX_ADAPTER_WAITS = 4;  // checks past this many, the provider starts anyway
constexpr float RELOAD_DELAY = 3;     // seconds after an ad ended before the next one is loaded
constexpr float BANNER_RETRY = 5;     // seconds between banner loads until one succeeds

}  // namespace

Event<>& AdMobManager::onAdsLoad(Runtime& runtime) { return runtime.Static<AdMobStatics>().onAdsLoad; }

// Takes the SDK from the runtime's ad services; the other constructor accepts one made by the
// caller.
AdMobManager::AdMobManager(Runtime& runtime) : AdMobManager(runtime, AdsServices::Of(runtime).MakeMobileAdsSdk(runtime)) {}

AdMobManager::AdMobManager(Runtime& runtime, std::unique_ptr<MobileAdsSdk> sdk)
    : _runtime(runtime),
      BANNER_ID(AdsServices::Of(runtime).settings.bannerId),
      INTERSTIAL_AD_ID(AdsServices::Of(runtime).settings.interstitialId),
      REWARD_AD_ID(AdsServices::Of(runtime).settings.rewardedId),
      _mainThread(runtime),
      _sdk(std::move(sdk)) {}

AdMobManager::~AdMobManager() {
    _sdk.reset();  // no SDK thread raises an event into what follows
    // The handler captures this manager, so it must not stay subscribed. The subscription exists
    // only once InitBanner has run.
    if (_sceneLoadedSubscription) _runtime.scenes().sceneLoaded.Unsubscribe(_sceneLoadedSubscription);
}

void AdMobManager::ExecuteInMainThread(std::function<void()> execute) { _mainThread.Post(std::move(execute)); }

// The callback is kept for InitAdapters: it runs after the adapter wait, not as soon as the SDK
// reports back, and also when that wait ran into its limit.
void AdMobManager::Init(std::function<void()> callback) {
    _onSuccessfulInit = std::move(callback);
    _sdk->SetRequestConfiguration({mobile_ads::TagForChildDirectedTreatment::Unspecified});
    _sdk->Initialize([this](const mobile_ads::InitializationStatus& status) { HandleInitCompleteAction(status); });
}

void AdMobManager::HandleInitCompleteAction(const mobile_ads::InitializationStatus& initStatus) {
    // The status is captured by copy, because the work may run after the SDK's call has returned.
    ExecuteInMainThread([this, initStatus] {
        Runtime::Scope scope(_runtime);
        CoroutineContainer::Start(InitAdapters(initStatus));
    });
}

// Takes the status by value, since the coroutine goes on after the caller's variable is gone.
Routine AdMobManager::InitAdapters(mobile_ads::InitializationStatus initStatus) {
    std::weak_ptr<bool> life = _life;
    Log& log = _runtime.log();
    const auto adapters = initStatus.adapterStatusMap;
    int waiting = 0;
    for (;;) {
        log.Info("AdMobManager::InitAdapters cycle, round start");
        bool allReady = true;
        co_await Yielders::Of(_runtime).Seconds(1);
        // The manager may have been destroyed during the wait; `life` belongs to the coroutine, so
        // it can be tested without using a member.
        if (!Alive(life)) co_return;
        ++waiting;
        for (const auto& [name, status] : adapters) {
            log.Warning("AdMobManager::WaitAllNetworkReady Class {} {} (description {})", name,
                        status.InitializationState == mobile_ads::AdapterState::Ready ? "Ready" : "NotReady",
                        status.Description);
            if (status.InitializationState == mobile_ads::AdapterState::NotReady) allReady = false;
        }
        if (allReady || waiting > MAX_ADAPTER_WAITS) break;
    }
    log.Info("AdMobManager::InitAdapters onSuccessfulInit ");
    // Set before the callback and the requests below, which would be refused otherwise. If the
    // callback itself starts a load, the matching request below finds it in progress and returns.
    _isInitialized = true;
    // Started as a coroutine of its own, so that the banner's retries do not hold up the other
    // ads.
    CoroutineContainer::Of(_runtime).StartCoroutine(InitBanner());
    if (_onSuccessfulInit) _onSuccessfulInit();
    RequestAndLoadInterstitialAd();
    RequestAndLoadRewardedAd();
}

// Allows one load at a time: the loading flag is raised here and cleared by whichever of the two
// load events arrives.
void AdMobManager::RequestAndLoadInterstitialAd() {
    Log& log = _runtime.log();
    if (_isInterstitialLoading || !_isInitialized) {
        log.Error("AdMobManager::RequestAndLoadInterstitialAd return state _isInterstitialLoading {}; _isInitialized {}",
                  BoolWord(_isInterstitialLoading), BoolWord(_isInitialized));
        return;
    }
    // The interstitial being replaced is destroyed explicitly, unlike a rewarded ad.
    if (_interstitialAd) _interstitialAd->Destroy();
    _interstitialAd = _sdk->CreateInterstitialAd(INTERSTIAL_AD_ID);
    _interstitialAd->OnAdFailedToLoad.Subscribe([this](const mobile_ads::AdError& error) {
        ExecuteInMainThread([this, error] {
            _runtime.log().Warning("AdMobManager::RequestAndLoadInterstitialAd::OnAdFailedToLoad message {}",
                                   error.message);
            // Nothing is retried from here; a later IsSupportAndReady finds no loaded ad and
            // requests one.
            _isInterstitialLoading = false;
        });
    });
    _interstitialAd->OnAdLoaded.Subscribe([this] { ExecuteInMainThread([this] { _isInterstitialLoading = false; }); });
    // Raised before LoadAd, so that even an immediate answer clears the flag instead of being
    // overwritten by it.
    _isInterstitialLoading = true;
    _isInterstitialWatched = false;
    _interstitialAd->LoadAd(CreateAdRequest());
    log.Info("AdMobManager::RequestAndLoadInterstitialAd ad requested");
}

void AdMobManager::RequestAndLoadRewardedAd() {
    Log& log = _runtime.log();
    if (_isRewardedLoading || !_isInitialized) {
        log.Error("AdMobManager::RequestAndLoadRewardedAd return state _isRewardedLoading {}; _isInitialized {}",
                  BoolWord(_isRewardedLoading), BoolWord(_isInitialized));
        return;
    }
    // The previous rewarded ad is let go, not destroyed: the SDK ends it itself.
    _rewardedAd = _sdk->CreateRewardedAd(REWARD_AD_ID);
    _rewardedAd->OnAdFailedToLoad.Subscribe([this](const mobile_ads::AdError& error) {
        ExecuteInMainThread([this, error] {
            _runtime.log().Warning("AdMobManager::RequestAndLoadRewardedAd::OnAdFailedToLoad message {}",
                                   error.message);
            _isRewardedLoading = false;
            // Raised after a failure as well as a success, so a listener cannot take it to mean
            // that an ad is ready. The flag is cleared first, which lets a listener request
            // another load.
            onAdsLoad(_runtime)();
        });
    });
    _rewardedAd->OnAdLoaded.Subscribe([this] {
        ExecuteInMainThread([this] {
            _isRewardedLoading = false;
            onAdsLoad(_runtime)();
        });
    });
    _isRewardedLoading = true;
    _isRewardedWatched = false;
    _rewardedAd->LoadAd(CreateAdRequest());
    log.Info("AdMobManager::RequestAndLoadRewardedAd ad requested");
}

// More than a query: when the ad is not loaded, this also requests one and returns false. While a
// load is under way that request only logs and returns.
bool AdMobManager::IsSupportAndReady(AdTypes adType) {
    Log& log = _runtime.log();
    log.Info("AdMobManager::IsSupportAndReady adType {}", NameOf(adType));
    switch (adType) {
        case AdTypes::Rewarded:
            if (_rewardedAd && _rewardedAd->IsLoaded()) return true;
            log.Info("AdMobManager::IsSupportAndReady rewardedAd: {}; _isRewardedLoading {}",
                     BoolWord(_rewardedAd != nullptr), BoolWord(_isRewardedLoading));
            RequestAndLoadRewardedAd();
            return false;
        case AdTypes::Skippable:
            if (_interstitialAd && _interstitialAd->IsLoaded()) return true;
            log.Info("AdMobManager::IsSupportAndReady interstitialAd: {}; _isInterstitialLoading {}",
                     BoolWord(_interstitialAd != nullptr), BoolWord(_isInterstitialLoading));
            RequestAndLoadInterstitialAd();
            return false;
    }
    return false;
}

void AdMobManager::Show(std::function<void()> successCallback, std::function<void()> /*failCallback*/) {
    if (!_rewardedAd || !_rewardedAd->IsLoaded() || _isRewardedWatched) return;
    std::weak_ptr<bool> life = _life;
    auto earned = std::make_shared<bool>(false);
    _rewardedAd->OnUserEarnedReward.Subscribe([this, life, successCallback, earned] {
        ExecuteInMainThread([this, life, successCallback, earned] {
            *earned = true;
            _runtime.log().Info("AdMobManager::Show OnUserEarnedReward");
            if (successCallback) successCallback();
            Runtime::Scope scope(_runtime);
            CoroutineContainer::DelayAction(RELOAD_DELAY, [this, life] {
                if (Alive(life)) RequestAndLoadRewardedAd();
            });
        });
    });
    // Closed before the reward: neither action runs, so whoever waits on the ad is told.
    _rewardedAd->OnAdClosed.Subscribe([this, earned] {
        ExecuteInMainThread([this, earned] {
            _runtime.log().Info("AdMobManager Reward::Show OnClosed");
            if (!*earned) AdvertisingViewer::RewardedDismissed(_runtime).Invoke();
        });
    });
    _runtime.log().Info("AdMobManager Reward::Show SHOOOOOOOOOOOOW");
    _rewardedAd->Show();
    _isRewardedWatched = true;
}

// The callback runs when the ad is closed, before the next load is scheduled. As in Show, an ad
// that is missing, not loaded or already shown makes this return silently.
void AdMobManager::ShowSkipped(std::function<void()> callback) {
    if (!_interstitialAd || !_interstitialAd->IsLoaded() || _isInterstitialWatched) return;
    std::weak_ptr<bool> life = _life;
    _interstitialAd->OnAdClosed.Subscribe([this, life, callback] {
        ExecuteInMainThread([this, life, callback] {
            _runtime.log().Info("AdMobManager::ShowSkipping OnAdClosed");
            if (callback) callback();
            Runtime::Scope scope(_runtime);
            CoroutineContainer::DelayAction(RELOAD_DELAY, [this, life] {
                if (Alive(life)) RequestAndLoadInterstitialAd();
            });
        });
    });
    _isInterstitialWatched = true;
    _interstitialAd->Show();
}

// The switch is looked up by the active scene's name followed by BannerPrefix, so each scene can
// have its own; a switch without a value counts as off.
bool AdMobManager::IsCanShow() {
    return RemoteSwitch(_runtime, _runtime.scenes().ActiveName() + std::string(BannerPrefix)).value_or(false);
}

// Called when the banner has loaded and again after each scene load, because the answer depends on
// the active scene.
void AdMobManager::FollowBannerSwitch() {
    if (!_bannerView) return;
    if (IsCanShow())
        _bannerView->Show();
    else
        _bannerView->Hide();
}

// Creates the banner and subscribes once, then repeats only the load. The loaded handler sets
// _isBannerReady on the main thread while this coroutine waits, which ends the loop.
Routine AdMobManager::InitBanner() {
    std::weak_ptr<bool> life = _life;
    _bannerView = _sdk->CreateBannerView(BANNER_ID, mobile_ads::AdSize::Banner(), mobile_ads::AdPosition::Top);
    const mobile_ads::AdRequest request = CreateAdRequest();
    // The SDK raises these on its own thread; they are handed to the main thread like the others,
    // since they change the banner's state and read the remote switch.
    _bannerView->OnBannerAdLoaded.Subscribe([this](const std::string& args) {
        ExecuteInMainThread([this, args] {
            _runtime.log().Info("Banner loaded {}", args);
            _isBannerReady = true;
            if (auto info = _bannerView->GetResponseInfo()) {
                _runtime.log().Info("Banner loaded response id =  {}", info->responseId);
                _runtime.log().Info("Banner loaded adapter name = {}", info->mediationAdapterClassName);
            }
            FollowBannerSwitch();
        });
    });
    _bannerView->OnBannerAdLoadFailed.Subscribe([this](const mobile_ads::AdError& error) {
        // Only logged, because the loop below tries again by itself.
        ExecuteInMainThread([this, error] { _runtime.log().Error("Banner loaded failed {}", error.message); });
    });
    // Subscribed before the first load has finished; a scene change in the meantime just shows or
    // hides the view.
    _sceneLoadedSubscription = _runtime.scenes().sceneLoaded.Subscribe([this](Scene&) { FollowBannerSwitch(); });
    while (!_isBannerReady) {
        _bannerView->LoadAd(request);
        // Loads go out at about 0, 5 and 10 seconds and so on; a success is noticed at the end of
        // the current wait.
        co_await Yielders::Of(_runtime).Seconds(BANNER_RETRY);
        if (!Alive(life)) co_return;
    }
}

}  // namespace qs::game
