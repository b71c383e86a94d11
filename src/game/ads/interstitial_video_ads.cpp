#include "game/ads/interstitial_video_ads.h"

#include "engine/log.h"
#include "engine/post_scope.h"

namespace qs::game {

InterstitialVideoAds::InterstitialVideoAds(VideoAdsSdk& sdk, PostScope& mainThread, Log& log,
                                           std::string adUnitId)
    : _sdk(sdk), _mainThread(mainThread), _log(log), _adUnitId(std::move(adUnitId)) {}

void InterstitialVideoAds::RunAction() {
    if (_successCallback) _successCallback();
}

void InterstitialVideoAds::LoadAd(std::function<void()> successCallback) {
    _successCallback = std::move(successCallback);
    // Raised at load and lowered by ShowAd, so it marks a request still waiting to be shown;
    // ShowAd without one only logs.
    _isShowing = true;
    _log.Info("Loading Ad: {}", _adUnitId);
    try {
        _sdk.Load(_adUnitId, this);
    } catch (const std::exception& e) {
        // An exception thrown by the Load call itself counts as a failed load, so the waiting
        // action still runs.
        _log.Error(" [RewardedAds :: LoadAd] Exception :  {}", e.what());
        RunAction();
    }
}

void InterstitialVideoAds::ShowAd() {
    _log.Info("Showing Ad: {}", _adUnitId);
    if (!_isShowing) return;
    _isShowing = false;
    _sdk.Show(_adUnitId, this);
}

void InterstitialVideoAds::OnAdLoaded(const std::string& adUnitId) {
    _mainThread.Post([this, adUnitId] {
        _log.Info("Ad Loaded: {}", adUnitId);
        if (adUnitId == _adUnitId) ShowAd();
    });
}

void InterstitialVideoAds::OnAdFailedToLoad(const std::string& adUnitId, const std::string& error,
                                            const std::string& message) {
    _mainThread.Post([this, adUnitId, error, message] {
        _log.Info("Error loading Ad Unit: {} - {} - {}", adUnitId, error, message);
        RunAction();
    });
}

void InterstitialVideoAds::OnShowFailure(const std::string& adUnitId, const std::string& error,
                                         const std::string& message) {
    _mainThread.Post([this, adUnitId, error, message] {
        _log.Info("Error showing Ad Unit {}: {} - {}", adUnitId, error, message);
        RunAction();
    });
}

void InterstitialVideoAds::OnShowComplete(const std::string&, video_ads::ShowCompletionState) {
    _mainThread.Post([this] { RunAction(); });
}

}  // namespace qs::game
