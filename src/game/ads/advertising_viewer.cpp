#include "game/ads/advertising_viewer.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/ads/ad_mob_manager.h"
#include "game/ads/ads_services.h"
#include "game/ads/video_ads_manager.h"
#include "game/startup/coroutine_container.h"
#include "game/startup/pool.h"

namespace qs::game {
namespace {

struct AdvertisingViewerStatics {
    Handle<AdvertisingViewer> _instance;
    Event<> rewardedDismissed;
};

constexpr int SHOW_ATTEMPTS = 20;

}  // namespace

// Null when no viewer was made or the recorded one is already destroyed, so Instance then makes a
// new one.
AdvertisingViewer* AdvertisingViewer::Existing(Runtime& runtime) {
    AdvertisingViewer* v = runtime.Static<AdvertisingViewerStatics>()._instance.Get();
    return v && !v->isDestroyed() ? v : nullptr;
}

AdvertisingViewer& AdvertisingViewer::Instance(Runtime& runtime) {
    if (AdvertisingViewer* v = Existing(runtime)) return *v;
    auto& viewer = runtime.scenes().Active().CreateObject("Advert").AddComponent<AdvertisingViewer>();
    viewer.Init();
    return viewer;
}

void AdvertisingViewer::Init() {
    runtime().Static<AdvertisingViewerStatics>()._instance = this;
    // Start is given no runtime, so the scope makes this one current for the call.
    Runtime::Scope scope(runtime());
    CoroutineContainer::Start(SetUpProviders());
}

// The flag is cleared as well as weakly held, because the component's memory may still exist after
// OnDestroy.
void AdvertisingViewer::OnDestroy() { *_life = false; }

bool AdvertisingViewer::Off() const { return _off || !AdsServices::Of(runtime()).AdsConfigured(); }

Event<>& AdvertisingViewer::RewardedDismissed(Runtime& runtime) {
    return runtime.Static<AdvertisingViewerStatics>().rewardedDismissed;
}

Routine AdvertisingViewer::SetUpProviders() {
    Runtime& r = runtime();
    if (!AdsServices::Of(r).AdsConfigured()) {
        // Said once; every place that asks for an ad then goes on at once, without a word.
        if (AdsServices::Of(r).settings.noDisplay)
            r.log().Info("Advertisements are off: this process has no display");
        else
            r.log().Info("Advertisements are off: no ad server is configured (--ad-server), so none is ever shown");
        _off = true;
        co_return;
    }
    if (AdsServices::Of(r).SystemLanguage() == "Russian")
        _adsServices.push_back(std::make_unique<VideoAdsManager>(r));
    else
        _adsServices.push_back(std::make_unique<AdMobManager>(r));
    for (auto& provider : _adsServices) CoroutineContainer::Of(r).StartCoroutine(StartProvider(provider.get()));
    co_await Pool::WaitForEndOfFrame();
}

Routine AdvertisingViewer::StartProvider(AdsManager* provider) {
    // Taken before the wait, since `this` may be gone on resuming. `provider` belongs to the
    // viewer too, so the check after the wait guards both.
    std::weak_ptr<bool> life = _life;
    Log& log = runtime().log();
    co_await Pool::WaitForEndOfFrame();
    if (life.expired() || !*life.lock()) co_return;
    try {
        provider->Init([&log, provider] { log.Info("РЕКЛАМА: Сервис инициализирован {}", provider->Name()); });
    } catch (const std::exception& e) {
        log.Error("РЕКЛАМА: Ошибка при попытке инициализировать сервис : {}", e.what());
    }
}

bool AdvertisingViewer::IsNeedShow(AdsCallPlaces adsCallPlaces) {
    if (adsCallPlaces == AdsCallPlaces::Undefined) return true;
    // A missing or unreadable switch means yes, so a place is turned off only by an explicit
    // False.
    return RemoteSwitch(runtime(), NameOf(adsCallPlaces)).value_or(true);
}

void AdvertisingViewer::ShowRewarded(Action successCallback, Action failCallback, Action /*exception*/,
                                     AdsCallPlaces adsCallPlaces) {
    WaitReady(std::move(successCallback), std::move(failCallback), adsCallPlaces);
}

void AdvertisingViewer::WaitReady(Action successCallback, Action failCallback, AdsCallPlaces place) {
    if (Off()) {
        if (successCallback) successCallback();
        return;
    }
    Log& log = runtime().log();
    log.Info("AdvertisingViewer WaitReady");
    if (!AdsServices::Of(runtime()).HasNetwork() || !IsNeedShow(place)) {
        if (successCallback) successCallback();
        return;
    }
    if (!failCallback) failCallback = [&log] { log.Warning("Реклама была пропущена"); };
    try {
        for (int attempt = 0; attempt < SHOW_ATTEMPTS; ++attempt) {
            if (Show(successCallback, failCallback)) {
                log.Info("AdvertisingViewer  WaitReady  success");
                return;
            }
        }
    } catch (const std::exception& e) {
        log.Info("РЕКЛАМА: {}", e.what());
    }
    log.Info("РЕКЛАМА: Готовых сервисов нет. Показываем сообщение об ошибке");
    if (successCallback) successCallback();
}

// Takes the first ready provider in list order. True means the ad was handed over, not that it was
// watched.
bool AdvertisingViewer::Show(Action successCallback, Action failCallback) {
    for (auto& provider : _adsServices) {
        if (!provider->IsSupportAndReady(AdsManager::AdTypes::Rewarded)) continue;
        runtime().log().Info("РЕКЛАМА: Выбрана служба {}", provider->Name());
        provider->Show(std::move(successCallback), std::move(failCallback));
        return true;
    }
    runtime().log().Warning("РЕКЛАМА: Готовых сервисов нет");
    return false;
}

void AdvertisingViewer::ShowSkipping(Action successCallback, Action /*exceptionCallback*/, AdsCallPlaces adsCallPlace) {
    Runtime& r = runtime();
    if (Off()) {
        if (successCallback) successCallback();
        return;
    }
    // The finish runs once, whether the provider reports the end or the time limit comes first.
    auto done = std::make_shared<bool>(false);
    Action finish = [&r, done, successCallback = std::move(successCallback)] {
        if (*done) return;
        *done = true;
        if (successCallback) successCallback();
        r.log().Info("AdvertisingViewer ShowSkipping successcallback");
    };
    if (AdsServices::Of(r).HasNetwork() && IsNeedShow(adsCallPlace)) {
        for (auto& provider : _adsServices) {
            if (!provider->IsSupportAndReady(AdsManager::AdTypes::Skippable)) continue;
            const float limit = AdsServices::Of(r).settings.skippableTimeLimit;
            if (limit > 0) {
                Runtime::Scope scope(r);
                CoroutineContainer::DelayAction(limit, [&r, done, finish, limit] {
                    if (*done) return;
                    r.log().Warning("AdvertisingViewer ShowSkipping: the ad did not end within {} s; the game goes on",
                                    limit);
                    finish();
                });
            }
            provider->ShowSkipped(finish);
            return;
        }
    }
    finish();
}

}  // namespace qs::game
