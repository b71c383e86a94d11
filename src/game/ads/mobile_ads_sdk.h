// Our interface to a mobile ads SDK of the kind the Google provider is built on: start-up with
// the mediation adapters' states, interstitial and rewarded ads loaded ahead and shown on
// request, and a banner view. Every event is raised on the SDK's own threads; the provider hands
// its handlers to the main thread itself.
#pragma once

#include "engine/event.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qs::game {

namespace mobile_ads {

enum class AdapterState : std::int32_t { NotReady = 0, Ready = 1 };

struct AdapterStatus {
    AdapterState InitializationState = AdapterState::NotReady;
    std::string Description;
};

struct InitializationStatus {
    std::map<std::string, AdapterStatus> adapterStatusMap;  // adapter class name -> state
};

enum class TagForChildDirectedTreatment { Unspecified, True, False };

struct RequestConfiguration {
    TagForChildDirectedTreatment tagForChildDirectedTreatment = TagForChildDirectedTreatment::Unspecified;
};

struct AdRequest {};  // no options: the game asks for plain ads

struct AdError {
    int code = 0;
    std::string message;
};

enum class AdPosition { Top, Bottom };

struct AdSize {
    int width = 320, height = 50;  // the standard banner, in density-independent pixels
    static AdSize Banner() { return {}; }
};

struct ResponseInfo {
    std::string responseId;
    std::string mediationAdapterClassName;
};

// A full-screen ad; the rewarded one adds the earned-reward event.
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    // Loaded and not shown yet: a shown ad cannot be shown again.
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;

    Event<> OnAdLoaded;
    Event<const AdError&> OnAdFailedToLoad;
    Event<> OnAdClosed;
};

class InterstitialAd : public FullScreenAd {
public:
    virtual void Destroy() = 0;
};

class RewardedAd : public FullScreenAd {
public:
    Event<> OnUserEarnedReward;
};

class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
    virtual std::optional<ResponseInfo> GetResponseInfo() const = 0;

    Event<const std::string&> OnBannerAdLoaded;  // the event's arguments, as text
    Event<const AdError&> OnBannerAdLoadFailed;
};

}  // namespace mobile_ads

class MobileAdsSdk {
public:
    virtual ~MobileAdsSdk() = default;
    virtual void SetRequestConfiguration(const mobile_ads::RequestConfiguration& configuration) = 0;
    // `onComplete` is called once, on an SDK thread.
    virtual void Initialize(std::function<void(const mobile_ads::InitializationStatus&)> onComplete) = 0;
    virtual std::shared_ptr<mobile_ads::InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) = 0;
    virtual std::shared_ptr<mobile_ads::RewardedAd> CreateRewardedAd(const std::string& adUnitId) = 0;
    virtual std::shared_ptr<mobile_ads::BannerView> CreateBannerView(const std::string& adUnitId,
                                                                     mobile_ads::AdSize size,
                                                                     mobile_ads::AdPosition position) = 0;
};

}  // namespace qs::game
