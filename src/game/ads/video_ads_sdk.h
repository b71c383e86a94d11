// Our interface to the second provider's video ads SDK: start-up with a game id, ads loaded and
// shown by unit id with listeners, and one banner. Listeners are told on the SDK's own threads;
// the provider hands every notification to the main thread itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qs::game {

namespace video_ads {

enum class ShowCompletionState : std::int32_t { SKIPPED = 0, COMPLETED = 1, UNKNOWN = 2 };
enum class BannerPosition { TOP_CENTER, BOTTOM_CENTER };

class InitializationListener {
public:
    virtual ~InitializationListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(const std::string& error, const std::string& message) = 0;
};

class LoadListener {
public:
    virtual ~LoadListener() = default;
    virtual void OnAdLoaded(const std::string& adUnitId) = 0;
    virtual void OnAdFailedToLoad(const std::string& adUnitId, const std::string& error, const std::string& message) = 0;
};

class ShowListener {
public:
    virtual ~ShowListener() = default;
    virtual void OnShowFailure(const std::string& adUnitId, const std::string& error, const std::string& message) = 0;
    virtual void OnShowStart(const std::string& adUnitId) = 0;
    virtual void OnShowClick(const std::string& adUnitId) = 0;
    virtual void OnShowComplete(const std::string& adUnitId, ShowCompletionState state) = 0;
};

struct BannerLoadOptions {
    std::function<void()> loadCallback;
    std::function<void(const std::string& message)> errorCallback;
};

struct BannerOptions {
    std::function<void()> clickCallback, hideCallback, showCallback;
};

}  // namespace video_ads

class VideoAdsSdk {
public:
    virtual ~VideoAdsSdk() = default;
    // Throws when the SDK cannot even be asked (the provider logs and passes it on).
    virtual void Initialize(const std::string& gameId, bool testMode, video_ads::InitializationListener* listener) = 0;
    virtual void Load(const std::string& adUnitId, video_ads::LoadListener* listener) = 0;
    virtual void Show(const std::string& adUnitId, video_ads::ShowListener* listener) = 0;
    virtual void SetBannerPosition(video_ads::BannerPosition position) = 0;
    virtual void LoadBanner(const std::string& adUnitId, video_ads::BannerLoadOptions options) = 0;
    virtual void ShowBanner(const std::string& adUnitId, video_ads::BannerOptions options) = 0;
    virtual void HideBanner() = 0;  // hides without destroying
};

}  // namespace qs::game
