#include "game/ads/rewarded_video_ads.h"

#include "engine/log.h"
#include "engine/post_scope.h"

namespace qs::game {

RewardedVideoAds::RewardedVideoAds(VideoAdsSdk& sdk, PostScope& mainThread, Log& log, std::string adUnitId)
    : _sdk(sdk), _mainThread(mainThread), _log(log), _adUnitId(std::move(adUnitId)) {}

void RewardedVideoAds::LoadAd(std::function<void()> successCallback, std::function<void()> failCallback) {
    _successCallback = std::move(successCallback);
    _failCallback = std::move(failCallback);
    // Means that a show is wanted, not that an ad is on screen. It is set before Load, so a load
    // reported very quickly already finds it.
    _isShowing = true;
    try {
        _sdk.Load(_adUnitId, this);
        _log.Info(" [RewardedAds :: LoadAd] Ad Loaded:  {}", _adUnitId);
    } catch (const std::exception& e) {
        Run(_failCallback);
        _log.Error(" [RewardedAds :: LoadAd] Exception :  {}", e.what());
    }
}

void RewardedVideoAds::ShowAd() {
    if (!_isShowing) return;
    // Uses up the request: one LoadAd leads to at most one show.
    _isShowing = false;
    _sdk.Show(_adUnitId, this);
}

void RewardedVideoAds::OnAdLoaded(const std::string& adUnitId) {
    _mainThread.Post([this, adUnitId] {
        _log.Info(" [RewardedAds :: OnAdLoaded] {}", adUnitId);
        if (adUnitId == _adUnitId) ShowAd();
    });
}

void RewardedVideoAds::OnShowComplete(const std::string& adUnitId, video_ads::ShowCompletionState state) {
    _mainThread.Post([this, adUnitId, state] {
        if (adUnitId != _adUnitId) return;
        if (state != video_ads::ShowCompletionState::COMPLETED) {
            _log.Info(" [RewardedAds :: OnShowComplete] Rewarded ad ended without its reward");
            Run(onDismissed);
            return;
        }
        _log.Info(" [RewardedAds :: OnShowComplete] Rewarded ad completed");
        _sdk.Load(_adUnitId, this);  // found with _isShowing clear, it is kept, not shown
        Run(_successCallback);
    });
}

void RewardedVideoAds::OnAdFailedToLoad(const std::string& adUnitId, const std::string& error,
                                        const std::string& message) {
    _mainThread.Post([this, adUnitId, error, message] {
        Run(_failCallback);
        _log.Info("Error loading Ad Unit {}: {} - {}", adUnitId, error, message);
    });
}

void RewardedVideoAds::OnShowFailure(const std::string& adUnitId, const std::string& error,
                                     const std::string& message) {
    _mainThread.Post([this, adUnitId, error, message] {
        Run(_failCallback);
        _log.Error("Error showing Ad Unit {}: {} - {}", adUnitId, error, message);
    });
}

}  // namespace qs::game
