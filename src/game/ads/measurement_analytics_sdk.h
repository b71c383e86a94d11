// The desktop analytics SDK: the analytics service's public measurement protocol over HTTPS.
// Its dependencies count as available only when the measurement id and the API secret are both
// set and the player has not switched analytics off (the preference ANALYTICS_OFF_PREF). Once
// collection is on it reports the start of the session, as the mobile SDK does by itself; every
// send reads the preference first, so switching analytics off takes effect at once.
#pragma once

#include "engine/http/http_client.h"
#include "game/ads/ads_services.h"
#include "engine/post_scope.h"
#include "game/ads/sdk_thread.h"

#include <memory>
#include <string>
#include <vector>

namespace qs::game {

class MeasurementAnalyticsSdk : public AnalyticsSdk {
public:
    static constexpr const char* CLIENT_ID_PREF = "AnalyticsClientId";

    MeasurementAnalyticsSdk(Runtime& runtime, AdsSettings settings);
    ~MeasurementAnalyticsSdk() override;

    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onDone) override;
    void SetAnalyticsCollectionEnabled(bool enabled) override;  // any thread

    // Main thread: sends one event unless analytics is off; false when nothing was sent.
    bool SendEvent(const std::string& name);
    static bool SwitchedOff(Runtime& runtime);

private:
    DependencyStatus Status() const;
    std::string ClientId();

    Runtime& _runtime;
    const AdsSettings _settings;
    bool _collecting = false;
    bool _sessionSent = false;
    std::vector<http::HttpRequestHandle> _sends;
    PostScope _mainThread;
    SdkThread _thread;  // last: stops first
};

}  // namespace qs::game
