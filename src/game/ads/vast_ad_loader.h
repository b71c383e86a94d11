// Fetches one ad for a unit id from the VAST ad server of the settings: the VAST document, then
// its image creative, decoded off the main thread into a runtime texture's pixels. Also requests
// tracking links. The ad request is the server's address with "unit=<id>" added to its query.
// What the server sends is untrusted: bodies are capped, documents must be well-formed VAST,
// images must decode within a size limit, and every refusal is a reason, never a crash.
#pragma once

#include "engine/http/http_client.h"
#include "engine/ui/runtime_textures.h"
#include "game/ads/ads_services.h"
#include "game/ads/sdk_thread.h"
#include "game/ads/vast.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs::game {

struct LoadedCreative {
    VastAd ad;
    std::shared_ptr<const ui::RuntimeTexture> pixels;
};

class VastAdLoader {
public:
    static constexpr int MAX_IMAGE_SIDE = 4096;  // pixels; larger creatives are refused

    VastAdLoader(Runtime& runtime, AdsSettings settings, SdkThread& thread);

    bool configured() const { return !_settings.adServer.empty(); }
    const AdsSettings& settings() const { return _settings; }
    std::string RequestUrl(const std::string& unitId) const;

    using Done = std::function<void(std::shared_ptr<const LoadedCreative> creative, const std::string& error)>;
    // Main thread. `done` runs on the SDK thread with a creative, or with the reason for no fill.
    void Load(const std::string& unitId, Done done);
    // Main thread: requests each link once and forgets the answer.
    void Track(const std::vector<std::string>& links);

private:
    http::HttpRequest Request(const std::string& url, std::size_t maxBytes) const;
    void Keep(http::HttpRequestHandle handle);

    Runtime& _runtime;
    const AdsSettings _settings;
    SdkThread& _thread;
    std::vector<http::HttpRequestHandle> _requests;  // in flight; dropping one cancels it
};

// Decodes a PNG, JPEG or GIF creative; null with `error` set when it is not one or too large.
std::shared_ptr<const ui::RuntimeTexture> DecodeCreative(const std::string& bytes, std::string& error);

}  // namespace qs::game
