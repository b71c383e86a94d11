#include "game/ads/desktop_ads_sdks.h"

#include "game/ads/sdk_thread.h"

namespace qs::game {
namespace {

class UnconfiguredAnalytics : public AnalyticsSdk {
public:
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onDone) override {
        _thread.Post([onDone] { onDone(DependencyStatus::UnavailableDisabled); });
    }
    void SetAnalyticsCollectionEnabled(bool) override {}

private:
    SdkThread _thread;
};

}  // namespace

std::unique_ptr<MobileAdsSdk> MakeDesktopMobileAdsSdk(Runtime&, const AdsSettings&) { return nullptr; }
std::unique_ptr<VideoAdsSdk> MakeDesktopVideoAdsSdk(Runtime&, const AdsSettings&) { return nullptr; }
std::unique_ptr<AnalyticsSdk> MakeMeasurementAnalyticsSdk(Runtime&, const AdsSettings&) {
    return std::make_unique<UnconfiguredAnalytics>();
}

}  // namespace qs::game
