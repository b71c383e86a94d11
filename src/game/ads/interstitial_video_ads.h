// Skippable ads of the second provider: each request loads an ad and shows it once loaded; the
// stored action runs when the ad ends or fails, so the game goes on either way.
#pragma once

#include "game/ads/video_ads_sdk.h"

#include <functional>
#include <string>

namespace qs {
class PostScope;
class Log;
}

namespace qs::game {

class InterstitialVideoAds : public video_ads::LoadListener, public video_ads::ShowListener {
public:
    InterstitialVideoAds(VideoAdsSdk& sdk, PostScope& mainThread, Log& log, std::string adUnitId);

    void LoadAd(std::function<void()> successCallback);
    void ShowAd();

    // SDK notifications (any thread): handed to the main thread.
    void OnAdLoaded(const std::string& adUnitId) override;
    void OnAdFailedToLoad(const std::string& adUnitId, const std::string& error, const std::string& message) override;
    void OnShowFailure(const std::string& adUnitId, const std::string& error, const std::string& message) override;
    void OnShowStart(const std::string&) override {}
    void OnShowClick(const std::string&) override {}
    void OnShowComplete(const std::string& adUnitId, video_ads::ShowCompletionState state) override;

private:
    void RunAction();

    VideoAdsSdk& _sdk;
    PostScope& _mainThread;
    Log& _log;
    std::function<void()> _successCallback;
    bool _isShowing = false;
    const std::string _adUnitId;
};

}  // namespace qs::game
