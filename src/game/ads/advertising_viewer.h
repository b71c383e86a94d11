// The single entry point for advertisements: creates this run's ad provider (by the system
// language), starts it, picks a ready provider when an ad is asked for, and always lets the game
// go on, also when no ad can be shown.
#pragma once

#include "game/ads/ads_call_places.h"
#include "game/ads/ads_manager.h"
#include "engine/event.h"
#include "game/startup/initializable.h"

#include <functional>
#include <memory>
#include <vector>

namespace qs::game {

class AdvertisingViewer : public Initializable {
public:
    using Action = std::function<void()>;

    // The running selector; without one, made on a new object "Advert" and initialised.
    static AdvertisingViewer& Instance(Runtime& runtime);
    static AdvertisingViewer* Existing(Runtime& runtime);

    void Init() override;

    // Rewarded: `successCallback` when the reward was earned and also when no ad could be shown;
    // `failCallback` on a failure the provider reports. `exception` is accepted and never run.
    void ShowRewarded(Action successCallback, Action failCallback, Action exception, AdsCallPlaces adsCallPlaces);
    // Skippable: `successCallback` when the ad is over, at once when none is shown, and at the
    // latest after the time limit of the settings. `exceptionCallback` is accepted and never run.
    void ShowSkipping(Action successCallback, Action exceptionCallback, AdsCallPlaces adsCallPlace);
    bool IsNeedShow(AdsCallPlaces adsCallPlaces);
    // One attempt to start a rewarded ad: whether a provider took it.
    bool Show(Action successCallback, Action failCallback);

    const std::vector<std::unique_ptr<AdsManager>>& adsServices() const { return _adsServices; }
    // No ad server or SDK is configured: no provider is made and every ask goes on at once.
    bool Off() const;

    // Raised (per runtime) when a rewarded ad ended without its reward and without a failure:
    // closed early, or skipped. Neither of ShowRewarded's actions runs then; whoever waits on
    // the ad hears it here.
    static Event<>& RewardedDismissed(Runtime& runtime);

    void OnDestroy() override;

private:
    Routine SetUpProviders();
    Routine StartProvider(AdsManager* provider);
    void WaitReady(Action successCallback, Action failCallback, AdsCallPlaces place);

    std::vector<std::unique_ptr<AdsManager>> _adsServices;
    bool _off = false;
    // Routines on the shared runner outlive this component; they check it is still there.
    std::shared_ptr<bool> _life = std::make_shared<bool>(true);
};

}  // namespace qs::game
