/*
 * Turns each scripted SDK request into closures queued on that SDK's own ScriptThread. The
 * end-of-frame hook hands the clock to Advance, which wakes the script thread and blocks until the
 * due closures have finished, while Run takes them one at a time and calls the ad's events or the
 * caller's listener. Counters go up when the request arrives, not when its answer does. An SDK
 * must be destroyed before its runtime, since its ScriptThread removes the hook there.
 */
#include "support/scripted_ads.h"

#include <algorithm>

namespace qs::test {

namespace ma = game::mobile_ads;
namespace va = game::video_ads;

// --- ScriptThread -------------------------------------------------------------------------------

ScriptThread::ScriptThread(Runtime& runtime)
    : _runtime(runtime),
      _hook(runtime.AddHook(FrameStage::EndOfFrame, [this] { Advance(_runtime.clock().realtimeSinceStartup()); })),
      _now(runtime.clock().realtimeSinceStartup()),
      _thread([this] { Run(); }) {}

// Removes the hook first so no later frame waits on a thread that is ending. Calls still queued
// are dropped; one already running is finished before join returns.
ScriptThread::~ScriptThread() {
    _runtime.RemoveHook(_hook);
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    _thread.join();
}

void ScriptThread::After(double seconds, std::function<void()> call) {
    std::lock_guard lock(_mutex);
    // Due times count from the last time Advance was given, not from a fresh clock reading: with
    // _now at 10.0, a delay of 0.5 is due at 10.5. Negative delays count as zero.
    _items.push_back({_now + std::max(0.0, seconds), _order++, std::move(call)});
}

void ScriptThread::Advance(double now) {
    std::unique_lock lock(_mutex);
    _now = now;
    _wake.notify_all();
    // The wait releases the mutex so Run can work. A call that queues another with zero delay
    // extends the wait, because the new item is already due. No call may wait for the thread that
    // steps the runtime, which is blocked here.
    _idle.wait(lock, [&] {
        return !_busy && std::none_of(_items.begin(), _items.end(), [&](const Item& i) { return i.due <= _now; });
    });
}

void ScriptThread::Run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        // Picks the earliest due item, and the one queued first on a tie: of items due at 2.0, 1.5
        // and 1.5, the older 1.5 runs first, even if one frame jumped past all three.
        auto due = [&] {
            auto best = _items.end();
            for (auto it = _items.begin(); it != _items.end(); ++it)
                if (it->due <= _now && (best == _items.end() || it->due < best->due ||
                                        (it->due == best->due && it->order < best->order)))
                    best = it;
            return best;
        };
        _wake.wait(lock, [&] { return _stop || due() != _items.end(); });
        if (_stop) return;
        auto it = due();
        // Moved out and erased before unlocking, since a concurrent After may grow the vector and
        // invalidate the iterator.
        std::function<void()> call = std::move(it->call);
        _items.erase(it);
        // Set under the same lock as the erase, so Advance never mistakes an emptied queue for
        // finished work.
        _busy = true;
        // Unlocked during the call, because the call may itself use After, which takes this mutex.
        lock.unlock();
        call();
        lock.lock();
        _busy = false;
        _idle.notify_all();
    }
}

// --- ScriptedMobileAdsSdk -----------------------------------------------------------------------

namespace {

template <class Base>
class ScriptedFullScreen : public Base {
public:
    // The kind is copied, so editing the SDK's script later affects only ads created afterwards;
    // the load counter is a reference into the SDK.
    ScriptedFullScreen(ScriptedMobileAdsSdk& sdk, const ScriptedAdKind& kind, std::atomic<int>& loads)
        : _sdk(sdk), _kind(kind), _loads(loads) {}
    void LoadAd(const ma::AdRequest&) override {
        ++_loads;
        // The closure shares ownership, keeping the ad alive until its answer has been delivered
        // even if the caller lets go of it.
        auto self = std::static_pointer_cast<ScriptedFullScreen>(this->shared_from_this());
        _sdk.script().After(_kind.loadDelay, [self] {
            self->_sdk.NoteEventThread();
            if (self->_kind.fill) {
                // Set before the event so that a handler can call Show straight away.
                self->_loaded = true;
                self->OnAdLoaded();
            } else {
                self->OnAdFailedToLoad(ma::AdError{3, self->_kind.failMessage});
            }
        });
    }
    // An ad can be shown once: _shown is not reset, so loading the same object again does not make
    // it ready.
    bool IsLoaded() const override { return _loaded && !_shown; }
    void Show() override {
        if (!IsLoaded()) return;
        _shown = true;
        ++_sdk.shows;
        auto self = std::static_pointer_cast<ScriptedFullScreen>(this->shared_from_this());
        // Interstitials have no reward event, so this branch must be dropped at compile time. By
        // default the reward comes 2 seconds after Show and the close at 3; with equal delays the
        // reward still comes first, being queued first.
        if constexpr (std::is_base_of_v<ma::RewardedAd, Base>)
            if (_kind.rewardAfter >= 0)
                _sdk.script().After(_kind.rewardAfter, [self] {
                    self->_sdk.NoteEventThread();
                    self->OnUserEarnedReward();
                });
        if (_kind.closeAfter >= 0)
            _sdk.script().After(_kind.closeAfter, [self] {
                self->_sdk.NoteEventThread();
                self->OnAdClosed();
            });
    }

protected:
    ScriptedMobileAdsSdk& _sdk;
    ScriptedAdKind _kind;
    std::atomic<int>& _loads;
    std::atomic<bool> _loaded{false}, _shown{false};
};

// Adds shared_from_this to the SDK's interfaces; the ads must therefore be owned by a shared_ptr,
// as the Create methods ensure.
struct SharedRewarded : ma::RewardedAd, std::enable_shared_from_this<SharedRewarded> {};
struct SharedInterstitial : ma::InterstitialAd, std::enable_shared_from_this<SharedInterstitial> {};

class ScriptedRewarded : public ScriptedFullScreen<SharedRewarded> {
    using ScriptedFullScreen::ScriptedFullScreen;
};

class ScriptedInterstitial : public ScriptedFullScreen<SharedInterstitial> {
public:
    using ScriptedFullScreen::ScriptedFullScreen;
    void Destroy() override { ++_sdk.interstitialsDestroyed; }
};

class ScriptedBanner : public ma::BannerView, public std::enable_shared_from_this<ScriptedBanner> {
public:
    explicit ScriptedBanner(ScriptedMobileAdsSdk& sdk) : _sdk(sdk) {}
    void LoadAd(const ma::AdRequest&) override {
        ++_sdk.bannerLoads;
        auto self = shared_from_this();
        _sdk.script().After(_sdk.bannerLoadDelay, [self] {
            self->_sdk.NoteEventThread();
            // Read when the answer is due, so a test can still change it after LoadAd, unlike the
            // copied kind of a full-screen ad.
            if (self->_sdk.bannerFill) {
                self->_loaded = true;
                self->OnBannerAdLoaded("loaded");
            } else {
                self->OnBannerAdLoadFailed(ma::AdError{3, "No fill"});
            }
        });
    }
    void Show() override {
        ++_sdk.bannerShows;
        // Records the request alone; whether a banner has loaded is not checked.
        _sdk.bannerVisible = true;
    }
    void Hide() override {
        ++_sdk.bannerHides;
        _sdk.bannerVisible = false;
    }
    void Destroy() override {}
    std::optional<ma::ResponseInfo> GetResponseInfo() const override {
        if (!_loaded) return std::nullopt;
        return ma::ResponseInfo{"scripted-response", "ScriptedAdapter"};
    }

private:
    ScriptedMobileAdsSdk& _sdk;
    std::atomic<bool> _loaded{false};
};

}  // namespace

// _script is the last member and so is destroyed first: its thread is joined while the counters
// its calls touch still exist.
ScriptedMobileAdsSdk::~ScriptedMobileAdsSdk() = default;

void ScriptedMobileAdsSdk::SetRequestConfiguration(const ma::RequestConfiguration&) { ++requestConfigurations; }

void ScriptedMobileAdsSdk::Initialize(std::function<void(const ma::InitializationStatus&)> onComplete) {
    ++initializations;
    // The adapter states are copied now; changes made during initDelay do not reach this answer.
    ma::InitializationStatus status{adapters};
    _script.After(initDelay, [this, onComplete, status] {
        NoteEventThread();
        onComplete(status);
    });
}

std::shared_ptr<ma::InterstitialAd> ScriptedMobileAdsSdk::CreateInterstitialAd(const std::string&) {
    return std::make_shared<ScriptedInterstitial>(*this, interstitial, interstitialLoads);
}

std::shared_ptr<ma::RewardedAd> ScriptedMobileAdsSdk::CreateRewardedAd(const std::string&) {
    return std::make_shared<ScriptedRewarded>(*this, rewarded, rewardedLoads);
}

std::shared_ptr<ma::BannerView> ScriptedMobileAdsSdk::CreateBannerView(const std::string&, ma::AdSize, ma::AdPosition) {
    return std::make_shared<ScriptedBanner>(*this);
}

// --- ScriptedVideoAdsSdk ------------------------------------------------------------------------

ScriptedVideoAdsSdk::~ScriptedVideoAdsSdk() = default;

ScriptedVideoAdsSdk::Unit ScriptedVideoAdsSdk::UnitOf(const std::string& id) {
    std::lock_guard lock(_mutex);
    auto it = units.find(id);
    // An unknown id gets the defaults without being added to units.
    return it == units.end() ? Unit{} : it->second;
}

int ScriptedVideoAdsSdk::Loads(const std::string& unit) {
    std::lock_guard lock(_mutex);
    return _loads[unit];
}

int ScriptedVideoAdsSdk::Shows(const std::string& unit) {
    std::lock_guard lock(_mutex);
    return _shows[unit];
}

void ScriptedVideoAdsSdk::Initialize(const std::string&, bool, va::InitializationListener* listener) {
    ++initializations;
    // Thrown to the caller at once, after the attempt has been counted and before anything is
    // queued.
    if (initThrows) throw std::runtime_error("the ads SDK is missing");
    const InitOutcome outcome = initOutcome;
    if (outcome == InitOutcome::Silent) return;
    // The listener is held as a plain pointer and must outlive the delay.
    _script.After(initDelay, [listener, outcome] {
        if (outcome == InitOutcome::Complete)
            listener->OnInitializationComplete();
        else
            listener->OnInitializationFailed("INTERNAL_ERROR", "initialization failed");
    });
}

void ScriptedVideoAdsSdk::Load(const std::string& adUnitId, va::LoadListener* listener) {
    {
        // The lock ends with this block because UnitOf takes the same non-recursive mutex.
        std::lock_guard lock(_mutex);
        ++_loads[adUnitId];
    }
    const Unit unit = UnitOf(adUnitId);
    _script.After(unit.loadDelay, [listener, adUnitId, unit] {
        if (unit.fill)
            listener->OnAdLoaded(adUnitId);
        else
            listener->OnAdFailedToLoad(adUnitId, unit.error, unit.message);
    });
}

void ScriptedVideoAdsSdk::Show(const std::string& adUnitId, va::ShowListener* listener) {
    {
        std::lock_guard lock(_mutex);
        ++_shows[adUnitId];
    }
    const Unit unit = UnitOf(adUnitId);
    // Queued ahead of the completion below, so the start comes first even when showDelay is 0.
    _script.After(0, [listener, adUnitId, unit] {
        if (unit.show == ShowOutcome::ShowFails) {
            listener->OnShowFailure(adUnitId, "INTERNAL_ERROR", "could not show");
            return;
        }
        listener->OnShowStart(adUnitId);
        if (unit.clickFirst) listener->OnShowClick(adUnitId);
    });
    // A failed show is reported by the call above and must not complete as well; Never leaves the
    // listener with a start and no end.
    if (unit.show == ShowOutcome::ShowFails || unit.show == ShowOutcome::Never) return;
    const va::ShowCompletionState state = unit.show == ShowOutcome::Completed ? va::ShowCompletionState::COMPLETED
                                          : unit.show == ShowOutcome::Skipped ? va::ShowCompletionState::SKIPPED
                                                                               : va::ShowCompletionState::UNKNOWN;
    _script.After(unit.showDelay, [listener, adUnitId, state] { listener->OnShowComplete(adUnitId, state); });
}

void ScriptedVideoAdsSdk::LoadBanner(const std::string&, va::BannerLoadOptions options) {
    ++bannerLoads;
    const bool fill = bannerFill;
    _script.After(0.5, [options, fill] {
        if (fill)
            options.loadCallback();
        else
            options.errorCallback("No fill");
    });
}

void ScriptedVideoAdsSdk::ShowBanner(const std::string&, va::BannerOptions) {
    ++bannerShows;
    bannerVisible = true;
}

void ScriptedVideoAdsSdk::HideBanner() {
    ++bannerHides;
    bannerVisible = false;
}

// --- ScriptedAnalyticsSdk -----------------------------------------------------------------------

ScriptedAnalyticsSdk::~ScriptedAnalyticsSdk() = default;

void ScriptedAnalyticsSdk::CheckAndFixDependenciesAsync(std::function<void(game::DependencyStatus)> onDone) {
    ++checks;
    game::DependencyStatus answer;
    {
        std::lock_guard lock(_mutex);
        // Chosen at the call, not after the delay. The last answer stays in the queue: with two
        // answers A and B, three checks get A, B, B. The queue must not be empty.
        answer = answers.front();
        if (answers.size() > 1) answers.pop_front();
    }
    _script.After(checkDelay, [onDone, answer] { onDone(answer); });
}

}  // namespace qs::test
