// Scriptable ad and analytics SDKs for tests, behind the interfaces the product uses. They play
// back what a test scripts (loads that fill or fail, shows that reward, close or never end,
// adapter states, dependency answers) on a thread of their own, after delays measured on the
// runtime's clock: at the end of every frame the script thread is told the time and the frame
// waits until every call that has come due has run. The events then reach the providers exactly
// as a real SDK's would, off the main thread, and tests stay deterministic without sleeping.
#pragma once

#include "engine/runtime.h"
#include "game/ads/analytics_sdk.h"
#include "game/ads/mobile_ads_sdk.h"
#include "game/ads/video_ads_sdk.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qs::test {

class ScriptThread {
public:
    explicit ScriptThread(Runtime& runtime);
    ~ScriptThread();
    ScriptThread(const ScriptThread&) = delete;
    ScriptThread& operator=(const ScriptThread&) = delete;

    // Thread-safe: runs `call` on the script thread once `seconds` of the runtime's real time
    // have passed (at the earliest at the end of the current frame).
    void After(double seconds, std::function<void()> call);
    bool OnScriptThread() const { return std::this_thread::get_id() == _thread.get_id(); }

private:
    struct Item {
        double due;
        std::uint64_t order;
        std::function<void()> call;
    };
    void Advance(double now);
    void Run();

    Runtime& _runtime;
    Runtime::HookId _hook;
    std::mutex _mutex;
    std::condition_variable _wake, _idle;
    std::vector<Item> _items;
    double _now = 0;
    std::uint64_t _order = 0;
    bool _busy = false;
    bool _stop = false;
    std::thread _thread;
};

// What one full-screen ad kind does when loaded and shown.
struct ScriptedAdKind {
    double loadDelay = 0.5;      // seconds from a load request to its answer
    bool fill = true;            // loaded, or failed with `failMessage`
    std::string failMessage = "No fill";
    double rewardAfter = 2;      // seconds after show until the reward is earned; < 0: never
    double closeAfter = 3;       // seconds after show until closed; < 0: never
};

class ScriptedMobileAdsSdk : public game::MobileAdsSdk {
public:
    explicit ScriptedMobileAdsSdk(Runtime& runtime) : _script(runtime) {}
    ~ScriptedMobileAdsSdk() override;

    // Script.
    double initDelay = 0;  // seconds until Initialize completes
    std::map<std::string, game::mobile_ads::AdapterStatus> adapters;
    ScriptedAdKind rewarded, interstitial;
    double bannerLoadDelay = 0.5;
    bool bannerFill = true;

    // What happened.
    std::atomic<int> requestConfigurations{0}, initializations{0};
    std::atomic<int> rewardedLoads{0}, interstitialLoads{0}, interstitialsDestroyed{0}, bannerLoads{0};
    std::atomic<int> shows{0};
    std::atomic<int> bannerShows{0}, bannerHides{0};
    std::atomic<bool> bannerVisible{false};
    std::atomic<bool> eventsOnScriptThread{true};  // every event so far was raised off the main thread

    void SetRequestConfiguration(const game::mobile_ads::RequestConfiguration& configuration) override;
    void Initialize(std::function<void(const game::mobile_ads::InitializationStatus&)> onComplete) override;
    std::shared_ptr<game::mobile_ads::InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) override;
    std::shared_ptr<game::mobile_ads::RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;
    std::shared_ptr<game::mobile_ads::BannerView> CreateBannerView(const std::string& adUnitId,
                                                                   game::mobile_ads::AdSize size,
                                                                   game::mobile_ads::AdPosition position) override;

    ScriptThread& script() { return _script; }
    void NoteEventThread() {
        if (!_script.OnScriptThread()) eventsOnScriptThread = false;
    }

private:
    ScriptThread _script;
};

class ScriptedVideoAdsSdk : public game::VideoAdsSdk {
public:
    explicit ScriptedVideoAdsSdk(Runtime& runtime) : _script(runtime) {}
    ~ScriptedVideoAdsSdk() override;

    enum class InitOutcome { Complete, Fail, Silent };
    enum class ShowOutcome { Completed, Skipped, Unknown, ShowFails, Never };
    struct Unit {
        double loadDelay = 0.5;
        bool fill = true;
        std::string error = "NO_FILL", message = "No fill";
        ShowOutcome show = ShowOutcome::Completed;
        double showDelay = 3;  // seconds from show to its end
        bool clickFirst = false;
    };

    // Script.
    bool initThrows = false;
    InitOutcome initOutcome = InitOutcome::Complete;
    double initDelay = 1;
    std::map<std::string, Unit> units;  // by unit id; missing ids get the defaults
    bool bannerFill = true;

    // What happened.
    std::atomic<int> initializations{0}, bannerLoads{0}, bannerShows{0}, bannerHides{0};
    std::atomic<bool> bannerVisible{false};
    int Loads(const std::string& unit);
    int Shows(const std::string& unit);

    void Initialize(const std::string& gameId, bool testMode, game::video_ads::InitializationListener* listener) override;
    void Load(const std::string& adUnitId, game::video_ads::LoadListener* listener) override;
    void Show(const std::string& adUnitId, game::video_ads::ShowListener* listener) override;
    void SetBannerPosition(game::video_ads::BannerPosition position) override { bannerPosition = position; }
    void LoadBanner(const std::string& adUnitId, game::video_ads::BannerLoadOptions options) override;
    void ShowBanner(const std::string& adUnitId, game::video_ads::BannerOptions options) override;
    void HideBanner() override;

    std::atomic<game::video_ads::BannerPosition> bannerPosition{game::video_ads::BannerPosition::BOTTOM_CENTER};

private:
    Unit UnitOf(const std::string& id);
    std::mutex _mutex;
    std::map<std::string, int> _loads, _shows;
    ScriptThread _script;
};

class ScriptedAnalyticsSdk : public game::AnalyticsSdk {
public:
    explicit ScriptedAnalyticsSdk(Runtime& runtime) : _script(runtime) {}
    ~ScriptedAnalyticsSdk() override;

    // Answers in turn; the last one repeats.
    std::deque<game::DependencyStatus> answers{game::DependencyStatus::Available};
    double checkDelay = 0.2;

    std::atomic<int> checks{0}, enabled{0};

    void CheckAndFixDependenciesAsync(std::function<void(game::DependencyStatus)> onDone) override;
    void SetAnalyticsCollectionEnabled(bool on) override {
        if (on) ++enabled;
    }

private:
    std::mutex _mutex;
    ScriptThread _script;
};

}  // namespace qs::test
