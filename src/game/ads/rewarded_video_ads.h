// Rewarded ads of the second provider: each request loads an ad and shows it once loaded; a
// completed ad runs the success action and loads the next one silently, a failure runs the fail
// action, and a skipped ad runs neither: it raises onDismissed instead.
#pragma once

#include "game/ads/video_ads_sdk.h"

#include <functional>
#include <string>

namespace qs {
class PostScope;
class Log;
}

namespace qs::game {

class RewardedVideoAds : public video_ads::LoadListener, public video_ads::ShowListener {
public:
    RewardedVideoAds(VideoAdsSdk& sdk, PostScope& mainThread, Log& log, std::string adUnitId);

    void LoadAd(std::function<void()> successCallback, std::function<void()> failCallback);
    void ShowAd();

    void OnAdLoaded(const std::string& adUnitId) override;
    void OnAdFailedToLoad(const std::string& adUnitId, const std::string& error, const std::string& message) override;
    void OnShowFailure(const std::string& adUnitId, const std::string& error, const std::string& message) override;
    void OnShowStart(const std::string&) override {}
    void OnShowClick(const std::string&) override {}
    void OnShowComplete(const std::string& adUnitId, video_ads::ShowCompletionState state) override;

    std::function<void()> onDismissed;  // on the main thread, after an ad ended without its reward

private:
    static void Run(const std::function<void()>& action) {
        if (action) action();
    }

    VideoAdsSdk& _sdk;
    PostScope& _mainThread;
    Log& _log;
    std::function<void()> _successCallback;
    std::function<void()> _failCallback;
    const std::string _adUnitId;
    bool _isShowing = false;
};

}  // namespace qs::game
