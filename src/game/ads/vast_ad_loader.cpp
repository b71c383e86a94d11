/*
 * Loads an ad with two chained requests, first the VAST document and then the image it names, and
 * decodes the image on the SDK thread. Load reports success and failure alike by posting to that
 * thread, so done is not called from inside Load. Load and Track both hand their request handles
 * to Keep, because dropping a handle cancels its request.
 */
#include "game/ads/vast_ad_loader.h"

#include "engine/runtime.h"

#include <stb_image.h>

#include <algorithm>
#include <cstdio>

namespace qs::game {
namespace {

std::string PercentEncoded(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // Letters, digits and these four marks pass unchanged and other bytes become %XX: "a b"
        // gives "a%20b", and a two-byte UTF-8 letter gives two such groups.
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace

std::shared_ptr<const ui::RuntimeTexture> DecodeCreative(const std::string& bytes, std::string& error) {
    // The upper bound matters because stb_image takes the length as an int, so the cast below must
    // not overflow.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        error = "the image is empty";
        return nullptr;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // The header first: the picture's size is checked before any pixel memory is taken.
    if (!stbi_info_from_memory(data, size, &w, &h, &channels)) {
        error = std::string("the image cannot be read (") + stbi_failure_reason() + ")";
        return nullptr;
    }
    if (w <= 0 || h <= 0 || w > VastAdLoader::MAX_IMAGE_SIDE || h > VastAdLoader::MAX_IMAGE_SIDE) {
        error = "the image is " + std::to_string(w) + "x" + std::to_string(h) + " pixels, over the limit";
        return nullptr;
    }
    // The final 4 asks for RGBA whatever the file holds, while channels receives the file's own
    // count. That is why the copy below uses w * h * 4: a 300x250 image takes 300000 bytes.
    stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
    if (!pixels) {
        error = std::string("the image cannot be decoded (") + stbi_failure_reason() + ")";
        return nullptr;
    }
    auto texture = std::make_shared<ui::RuntimeTexture>();
    texture->width = w;
    texture->height = h;
    texture->rgba.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    // The texture has its own copy of the pixels by now, so stb_image's buffer can go.
    stbi_image_free(pixels);
    return texture;
}

VastAdLoader::VastAdLoader(Runtime& runtime, AdsSettings settings, SdkThread& thread)
    : _runtime(runtime), _settings(std::move(settings)), _thread(thread) {}

std::string VastAdLoader::RequestUrl(const std::string& unitId) const {
    // An address that already has a query is extended with "&", another one gets "?": "/vast"
    // becomes "/vast?unit=7", and "/vast?c=1" becomes "/vast?c=1&unit=7".
    const char join = _settings.adServer.find('?') == std::string::npos ? '?' : '&';
    return _settings.adServer + join + "unit=" + PercentEncoded(unitId);
}

http::HttpRequest VastAdLoader::Request(const std::string& url, std::size_t maxBytes) const {
    http::HttpRequest request;
    request.url = url;
    request.timeout = _settings.requestTimeout;
    request.maxBodyBytes = maxBytes;
    return request;
}

void VastAdLoader::Keep(http::HttpRequestHandle handle) {
    // Finished and empty handles are cleared whenever a new one comes in, so the list does not
    // grow with each ad over a long run.
    std::erase_if(_requests, [](const http::HttpRequestHandle& h) { return !h || h.IsDone(); });
    _requests.push_back(std::move(handle));
}

void VastAdLoader::Load(const std::string& unitId, Done done) {
    if (!configured()) {
        // Even this immediate refusal goes through the thread, so a caller gets its answer in the
        // same way in every case.
        _thread.Post([done] { done(nullptr, "no ad server configured"); });
        return;
    }
    // One shared copy of done serves the fail helper and the decoding step, both of which outlive
    // this call.
    auto shared = std::make_shared<Done>(std::move(done));
    auto fail = [this, shared](std::string why) { _thread.Post([shared, why] { (*shared)(nullptr, why); }); };
    Keep(http::HttpClient::Of(_runtime).Send(
        Request(RequestUrl(unitId), _settings.maxResponseBytes), [this, shared, fail](const http::HttpResult& r) {
            if (!r.Ok()) return fail("the ad request failed: " + r.error);
            VastResult vast = ParseVast(r.body, _settings.maxResponseBytes);
            if (!vast.ad) return fail(vast.error);
            // Shared so that the ad lives on until the image arrives, after this callback and its
            // local result are gone.
            auto ad = std::make_shared<VastAd>(std::move(*vast.ad));
            Keep(http::HttpClient::Of(_runtime).Send(
                Request(ad->imageUrl, _settings.maxImageBytes), [this, shared, fail, ad](const http::HttpResult& image) {
                    if (!image.Ok()) return fail("the creative could not be fetched: " + image.error);
                    // Decoding may take a few milliseconds: it is the SDK thread's work, not a frame's.
                    _thread.Post([shared, ad, bytes = image.body] {
                        std::string error;
                        auto pixels = DecodeCreative(bytes, error);
                        if (!pixels) return (*shared)(nullptr, error);
                        (*shared)(std::make_shared<LoadedCreative>(LoadedCreative{*ad, pixels}), {});
                    });
                }));
        }));
}

void VastAdLoader::Track(const std::vector<std::string>& links) {
    for (const std::string& link : links) {
        // Checked again here, since Track is public and accepts a list from any caller.
        if (!IsHttpsLink(link)) continue;
        // The body of the answer is not used, so a small cap of 64 KiB is enough; only a failure
        // is logged.
        Keep(http::HttpClient::Of(_runtime).Send(Request(link, 64 * 1024), [this, link](const http::HttpResult& r) {
            if (!r.Ok()) _runtime.log().Warning("Ad tracking link {} failed: {}", link, r.error);
        }));
    }
}

}  // namespace qs::game
