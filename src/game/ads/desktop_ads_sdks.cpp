#include "game/ads/desktop_ads_sdks.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/ads/ad_overlay.h"
#include "engine/post_scope.h"
#include "game/ads/sdk_thread.h"
#include "game/ads/vast_ad_loader.h"

#include <atomic>
#include <mutex>

namespace qs::game {
namespace {

namespace ma = mobile_ads;
namespace va = video_ads;

constexpr const char* NOT_CONFIGURED = "no ad server configured";

// What every desktop ad SDK has: its event thread, the loader, and a way to tell whether it is
// still there when the UI calls back. Declared in this order so the thread stops first.
struct DesktopAdsCore {
    // The loader is given the thread at construction, so `thread` has to be declared, and thus
    // built, before `loader`.
    DesktopAdsCore(Runtime& r, const AdsSettings& s) : runtime(r), loader(r, s, thread) {}
    ~DesktopAdsCore() { *alive = false; }

    // Puts the creative's pixels up, requests its impression links and opens the overlay;
    // `textureName` receives the name to remove when the ad closes.
    AdOverlay& Present(const LoadedCreative& creative, AdOverlay::Showing showing, std::string& textureName) {
        textureName = "ad-" + std::to_string(++shown);
        ui::RuntimeTextures::Of(runtime).Set(textureName, creative.pixels);
        showing.texture = ui::RuntimeTextures::TextureName(textureName);
        // Requested at presentation, not at load: a creative that is loaded but never shown gets
        // no impression request from here.
        loader.Track(creative.ad.impressions);
        return AdOverlay::Open(runtime, std::move(showing));
    }

    Runtime& runtime;
    // The core holds the only strong reference and callbacks keep weak ones, so expired() turns
    // true once the core is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    int shown = 0;
    SdkThread thread;
    VastAdLoader loader;
};

// --- the Google provider's SDK -----------------------------------------------------------------

template <class Base>
class DesktopFullScreenAd : public Base, public std::enable_shared_from_this<DesktopFullScreenAd<Base>> {
public:
    DesktopFullScreenAd(DesktopAdsCore& core, std::string unitId, bool rewarded)
        : _core(core), _unitId(std::move(unitId)), _rewarded(rewarded) {}

    void LoadAd(const ma::AdRequest&) override {
        // The callback owns the ad, so it survives until the loader answers even if the provider
        // lets go of it. This needs the ad to be held by a shared_ptr, as the SDK's Create methods
        // arrange.
        auto self = this->shared_from_this();
        _core.loader.Load(_unitId, [self](std::shared_ptr<const LoadedCreative> creative, const std::string& error) {
            if (!creative) return self->OnAdFailedToLoad(ma::AdError{3, error});
            {
                std::lock_guard lock(self->_mutex);
                self->_creative = std::move(creative);
            }
            // Set after the creative is stored and before the event, so a handler that asks
            // IsLoaded or calls Show finds the ad ready.
            self->_loaded = true;
            self->OnAdLoaded();
        });
    }
    bool IsLoaded() const override { return _loaded && !_shown; }

    void Show() override {
        if (!IsLoaded()) return;
        // Set before the overlay opens and never cleared, so a second Show returns above: an ad
        // object is presented once, even if it is loaded again.
        _shown = true;
        std::shared_ptr<const LoadedCreative> creative;
        {
            std::lock_guard lock(_mutex);
            creative = _creative;
        }
        auto self = this->shared_from_this();
        std::weak_ptr<bool> alive = _core.alive;
        // The name does not exist until Present fills it in, after the callbacks are built.
        // Sharing the string lets onClosed read the final name, such as ad-1 for a core's first
        // ad.
        auto texture = std::make_shared<std::string>();
        AdOverlay::Showing showing;
        showing.kind = _rewarded ? AdOverlay::Kind::Rewarded : AdOverlay::Kind::Skippable;
        showing.countdown = _rewarded ? _core.loader.settings().rewardAfter : _core.loader.settings().skipAfter;
        // The reward falls due when the countdown ends, not when the ad closes, and a rewarded
        // ad's completion links are requested at that same moment. A skippable ad gets no such
        // callback and requests them on closing.
        if (_rewarded)
            showing.onCountdownEnd = [self, alive, creative] {
                if (alive.expired()) return;
                self->_core.loader.Track(creative->ad.completions);
                self->_core.thread.Post([self] { self->RaiseReward(); });
            };
        showing.onClosed = [self, alive, creative, texture] {
            // With the core gone there is no loader or thread to use, so nothing is tracked and
            // OnAdClosed is not raised.
            if (alive.expired()) return;
            if (!self->_rewarded) self->_core.loader.Track(creative->ad.completions);
            ui::RuntimeTextures::Of(self->_core.runtime).Remove(*texture);
            self->_core.thread.Post([self] { self->OnAdClosed(); });
        };
        _core.Present(*creative, std::move(showing), *texture);
    }

    void RaiseReward() {
        // The interstitial base has no OnUserEarnedReward. The compile-time test discards the call
        // there, so the shared template still builds.
        if constexpr (std::is_base_of_v<ma::RewardedAd, Base>) this->OnUserEarnedReward();
    }

protected:
    DesktopAdsCore& _core;
    const std::string _unitId;
    const bool _rewarded;
    std::mutex _mutex;
    std::shared_ptr<const LoadedCreative> _creative;
    std::atomic<bool> _loaded{false}, _shown{false};
};

class DesktopRewardedAd : public DesktopFullScreenAd<ma::RewardedAd> {
public:
    DesktopRewardedAd(DesktopAdsCore& core, std::string unitId) : DesktopFullScreenAd(core, std::move(unitId), true) {}
};

class DesktopInterstitialAd : public DesktopFullScreenAd<ma::InterstitialAd> {
public:
    DesktopInterstitialAd(DesktopAdsCore& core, std::string unitId)
        : DesktopFullScreenAd(core, std::move(unitId), false) {}
    void Destroy() override {}
};

// The banner strip: one overlay, shown and hidden as the provider asks.
class DesktopBanner {
public:
    explicit DesktopBanner(DesktopAdsCore& core) : _core(core) {}
    ~DesktopBanner() {
        if (GameObject* o = _overlay.Get()) Destroy(o);
    }
    // Called from the loader's callback while Show reads on the main thread, hence the lock on
    // both sides.
    void SetCreative(std::shared_ptr<const LoadedCreative> creative) {
        std::lock_guard lock(_mutex);
        _creative = std::move(creative);
    }
    bool Show() {  // main thread
        std::shared_ptr<const LoadedCreative> creative;
        {
            std::lock_guard lock(_mutex);
            creative = _creative;
        }
        // Show may come before any load has succeeded; the false result makes ShowBanner leave out
        // its showCallback.
        if (!creative) return false;
        // The overlay is built by the first Show that finds a creative, and the impression request
        // is made with it. A Show after Hide just reactivates the same object, without a second
        // request.
        if (!_overlay) {
            AdOverlay::Showing showing;
            showing.kind = AdOverlay::Kind::Banner;
            std::string texture;
            _overlay = &_core.Present(*creative, std::move(showing), texture).gameObject();
        }
        if (GameObject* o = _overlay.Get()) o->SetActive(true);
        return true;
    }
    void Hide() {
        if (GameObject* o = _overlay.Get()) o->SetActive(false);
    }
    bool visible() const {
        GameObject* o = _overlay.Get();
        return o && o->activeSelf();
    }

private:
    DesktopAdsCore& _core;
    std::mutex _mutex;
    std::shared_ptr<const LoadedCreative> _creative;
    Handle<GameObject> _overlay;
};

class DesktopBannerView : public ma::BannerView, public std::enable_shared_from_this<DesktopBannerView> {
public:
    DesktopBannerView(DesktopAdsCore& core, std::string unitId) : _core(core), _unitId(std::move(unitId)), _banner(core) {}
    void LoadAd(const ma::AdRequest&) override {
        // Without an ad server the banner simply never arrives: the provider asks again every few
        // seconds for the whole run, and a failure line each time would only fill the log.
        if (!_core.loader.configured()) return;
        auto self = shared_from_this();
        _core.loader.Load(_unitId, [self](std::shared_ptr<const LoadedCreative> creative, const std::string& error) {
            if (!creative) return self->OnBannerAdLoadFailed(ma::AdError{3, error});
            self->_responseId = creative->ad.id;
            self->_banner.SetCreative(std::move(creative));
            self->OnBannerAdLoaded("unit " + self->_unitId);
        });
    }
    void Show() override { _banner.Show(); }
    void Hide() override { _banner.Hide(); }
    // Only hides the strip; the overlay object itself is removed when the view is destroyed and
    // its DesktopBanner with it.
    void Destroy() override { _banner.Hide(); }
    std::optional<ma::ResponseInfo> GetResponseInfo() const override {
        // No id has been recorded until a load succeeds, so callers must expect an empty answer
        // before then.
        if (_responseId.empty()) return std::nullopt;
        return ma::ResponseInfo{_responseId, "VastAdapter"};
    }

private:
    DesktopAdsCore& _core;
    const std::string _unitId;
    std::string _responseId;  // written on the SDK thread before the loaded event, read after it
    DesktopBanner _banner;
};

class DesktopMobileAdsSdk : public MobileAdsSdk {
public:
    DesktopMobileAdsSdk(Runtime& r, const AdsSettings& s) : _core(std::make_unique<DesktopAdsCore>(r, s)) {}
    ~DesktopMobileAdsSdk() override { _core.reset(); }

    void SetRequestConfiguration(const ma::RequestConfiguration&) override {}
    void Initialize(std::function<void(const ma::InitializationStatus&)> onComplete) override {
        ma::InitializationStatus status;
        // Read before posting, so the SDK thread works on a finished copy of the status. Without
        // an ad server onComplete is still called, with the adapter marked NotReady.
        const bool configured = _core->loader.configured();
        status.adapterStatusMap["VastAdapter"] = {configured ? ma::AdapterState::Ready : ma::AdapterState::NotReady,
                                                  configured ? "VAST ads from the ad server" : NOT_CONFIGURED};
        _core->thread.Post([onComplete, status] { onComplete(status); });
    }
    std::shared_ptr<ma::InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) override {
        return std::make_shared<DesktopInterstitialAd>(*_core, adUnitId);
    }
    std::shared_ptr<ma::RewardedAd> CreateRewardedAd(const std::string& adUnitId) override {
        return std::make_shared<DesktopRewardedAd>(*_core, adUnitId);
    }
    std::shared_ptr<ma::BannerView> CreateBannerView(const std::string& adUnitId, ma::AdSize, ma::AdPosition) override {
        return std::make_shared<DesktopBannerView>(*_core, adUnitId);
    }

private:
    std::unique_ptr<DesktopAdsCore> _core;
};

// --- the second provider's SDK -----------------------------------------------------------------

class DesktopVideoAdsSdk : public VideoAdsSdk {
public:
    DesktopVideoAdsSdk(Runtime& r, const AdsSettings& s)
        : _settings(s), _core(std::make_unique<DesktopAdsCore>(r, s)), _banner(std::make_unique<DesktopBanner>(*_core)) {}
    ~DesktopVideoAdsSdk() override {
        _banner.reset();
        _core.reset();
    }

    void Initialize(const std::string&, bool, va::InitializationListener* listener) override {
        const bool configured = _core->loader.configured();
        // The listener travels as a bare pointer and is called later on the SDK thread, so it has
        // to outlive that call. The same holds for the listeners of Load and Show.
        _core->thread.Post([listener, configured] {
            if (configured)
                listener->OnInitializationComplete();
            else
                listener->OnInitializationFailed("NOT_CONFIGURED", NOT_CONFIGURED);
        });
    }

    // Success stores the creative before the listener hears of it, so a Show made in response
    // finds it. A new load of the same unit replaces the waiting creative; a failed one leaves it
    // in place.
    void Load(const std::string& adUnitId, va::LoadListener* listener) override {
        _core->loader.Load(adUnitId, [this, adUnitId, listener](std::shared_ptr<const LoadedCreative> creative,
                                                                const std::string& error) {
            if (!creative) return listener->OnAdFailedToLoad(adUnitId, "NO_FILL", error);
            {
                std::lock_guard lock(_mutex);
                _loaded[adUnitId] = std::move(creative);
            }
            listener->OnAdLoaded(adUnitId);
        });
    }

    void Show(const std::string& adUnitId, va::ShowListener* listener) override {
        std::shared_ptr<const LoadedCreative> creative;
        {
            std::lock_guard lock(_mutex);
            if (auto it = _loaded.find(adUnitId); it != _loaded.end()) {
                creative = it->second;
                // Taking the entry out makes one load good for one show. Load a unit once and call
                // Show twice: the first call presents it, the second finds nothing and ends in
                // OnShowFailure with NOT_READY.
                _loaded.erase(it);
            }
        }
        DesktopAdsCore& core = *_core;
        if (!creative) {
            // Posted rather than called directly, so the listener is not re-entered from inside
            // its own call to Show.
            core.thread.Post([listener, adUnitId] { listener->OnShowFailure(adUnitId, "NOT_READY", "no ad loaded"); });
            return;
        }
        // One Show serves both kinds of ad, so the unit id decides: the id set as videoRewardedId
        // gets the reward countdown, and any other id is treated as skippable.
        const bool rewarded = adUnitId == _settings.videoRewardedId;
        std::weak_ptr<bool> alive = core.alive;
        auto texture = std::make_shared<std::string>();
        AdOverlay::Showing showing;
        showing.kind = rewarded ? AdOverlay::Kind::Rewarded : AdOverlay::Kind::Skippable;
        showing.countdown = rewarded ? _settings.rewardAfter : _settings.skipAfter;
        if (rewarded)
            showing.onCountdownEnd = [&core, alive, creative] {
                if (!alive.expired()) core.loader.Track(creative->ad.completions);
            };
        showing.onClosed = [&core, alive, creative, texture, rewarded, listener, adUnitId] {
            if (alive.expired()) return;
            if (!rewarded) core.loader.Track(creative->ad.completions);
            ui::RuntimeTextures::Of(core.runtime).Remove(*texture);
            core.thread.Post(
                [listener, adUnitId] { listener->OnShowComplete(adUnitId, va::ShowCompletionState::COMPLETED); });
        };
        // Queued before the overlay opens, so the start is in the thread's queue ahead of the
        // completion that closing posts.
        core.thread.Post([listener, adUnitId] { listener->OnShowStart(adUnitId); });
        core.Present(*creative, std::move(showing), *texture);
    }

    void SetBannerPosition(va::BannerPosition) override {}  // the strip always sits at the top

    void LoadBanner(const std::string& adUnitId, va::BannerLoadOptions options) override {
        if (!_core->loader.configured()) return;  // as for the other provider's banner
        _core->loader.Load(adUnitId, [this, options](std::shared_ptr<const LoadedCreative> creative,
                                                     const std::string& error) {
            // Both callbacks are optional. The void() arm gives the conditional the same type on
            // both sides when no errorCallback was set.
            if (!creative) return options.errorCallback ? options.errorCallback(error) : void();
            _banner->SetCreative(std::move(creative));
            if (options.loadCallback) options.loadCallback();
        });
    }
    void ShowBanner(const std::string&, va::BannerOptions options) override {
        if (_banner->Show() && options.showCallback) _core->thread.Post(options.showCallback);
    }
    void HideBanner() override { _banner->Hide(); }

private:
    const AdsSettings _settings;
    std::mutex _mutex;
    std::map<std::string, std::shared_ptr<const LoadedCreative>> _loaded;
    // Has to stay above `_banner`: members are built in declaration order, and the banner's
    // initialiser dereferences this pointer.
    std::unique_ptr<DesktopAdsCore> _core;
    std::unique_ptr<DesktopBanner> _banner;
};

}  // namespace

// Each SDK builds a core of its own, so the two providers share neither event thread nor loader.
std::unique_ptr<MobileAdsSdk> MakeDesktopMobileAdsSdk(Runtime& runtime, const AdsSettings& settings) {
    return std::make_unique<DesktopMobileAdsSdk>(runtime, settings);
}

std::unique_ptr<VideoAdsSdk> MakeDesktopVideoAdsSdk(Runtime& runtime, const AdsSettings& settings) {
    return std::make_unique<DesktopVideoAdsSdk>(runtime, settings);
}

}  // namespace qs::game
