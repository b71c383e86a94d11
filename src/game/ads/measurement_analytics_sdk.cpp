/*
 * Reports the session start over HTTP when analytics is configured and allowed. Status combines
 * the settings with the player's preference; the dependency check answers with it on the SDK
 * thread. Enabling collection hops to the main thread and sends the event through SendEvent, which
 * tests the status again.
 */
#include "game/ads/measurement_analytics_sdk.h"

#include "engine/preferences.h"
#include "engine/runtime.h"
#include "game/ads/desktop_ads_sdks.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace qs::game {

MeasurementAnalyticsSdk::MeasurementAnalyticsSdk(Runtime& runtime, AdsSettings settings)
    : _runtime(runtime), _settings(std::move(settings)), _mainThread(runtime) {}

MeasurementAnalyticsSdk::~MeasurementAnalyticsSdk() = default;

bool MeasurementAnalyticsSdk::SwitchedOff(Runtime& runtime) {
    // A preference that was never stored reads as 0, so analytics counts as on by default.
    return runtime.prefs().GetInt(std::string(ANALYTICS_OFF_PREF), 0) != 0;
}

DependencyStatus MeasurementAnalyticsSdk::Status() const {
    if (_settings.measurementId.empty() || _settings.apiSecret.empty()) return DependencyStatus::UnavailableInvalid;
    if (SwitchedOff(_runtime)) return DependencyStatus::UnavailableDisabled;
    return DependencyStatus::Available;
}

void MeasurementAnalyticsSdk::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> onDone) {
    const DependencyStatus status = Status();  // read here, on the main thread, where preferences live
    _thread.Post([onDone, status] { onDone(status); });
}

void MeasurementAnalyticsSdk::SetAnalyticsCollectionEnabled(bool enabled) {
    _mainThread.Post([this, enabled] {
        _collecting = enabled;
        // The flag takes SendEvent's result, so if nothing was sent, enabling collection again
        // makes another attempt. Once a request is handed over, later calls send no second session
        // start.
        if (enabled && !_sessionSent) _sessionSent = SendEvent("session_start");
    });
}

std::string MeasurementAnalyticsSdk::ClientId() {
    const std::string key = CLIENT_ID_PREF;
    std::string id = _runtime.prefs().GetString(key);
    if (id.empty()) {
        // Two 32-bit numbers take at most 10 digits each; with the dot and the terminator that is
        // 22 characters, within the 24.
        char text[24];
        std::snprintf(text, sizeof text, "%u.%u", _runtime.random().NextUInt(), _runtime.random().NextUInt());
        id = text;
        // Stored on first use, so later sessions report the same client id.
        _runtime.prefs().SetString(key, id);
    }
    return id;
}

bool MeasurementAnalyticsSdk::SendEvent(const std::string& name) {
    if (!_collecting || Status() != DependencyStatus::Available) return false;
    nlohmann::json body = {{"client_id", ClientId()},
                           {"events", nlohmann::json::array({{{"name", name}, {"params", {{"engagement_time_msec", 1}}}}})}};
    http::HttpRequest request;
    request.method = "POST";
    request.url = _settings.analyticsEndpoint + "?measurement_id=" + _settings.measurementId +
                  "&api_secret=" + _settings.apiSecret;
    request.body = body.dump();
    request.headers = {"Content-Type: application/json"};
    request.timeout = _settings.requestTimeout;
    request.maxBodyBytes = 64 * 1024;
    // Finished requests are dropped before each new send, which keeps the list from growing with
    // every event.
    std::erase_if(_sends, [](const http::HttpRequestHandle& h) { return h.IsDone(); });
    _sends.push_back(http::HttpClient::Of(_runtime).Send(std::move(request), [this, name](const http::HttpResult& r) {
        // A failed delivery is only logged; SendEvent has already returned true by then, since
        // that means handed over, not delivered.
        if (!r.Ok()) _runtime.log().Warning("Analytics event {} was not delivered: {}", name, r.error);
    }));
    return true;
}

std::unique_ptr<AnalyticsSdk> MakeMeasurementAnalyticsSdk(Runtime& runtime, const AdsSettings& settings) {
    return std::make_unique<MeasurementAnalyticsSdk>(runtime, settings);
}

}  // namespace qs::game
