// Reads an IAB VAST 4 ad response into what the desktop providers can show: one in-line ad with
// an image creative (a static resource of a non-linear ad or a companion), its impression
// trackers and its completion trackers. A response is untrusted input: past a size cap, not
// well-formed, or without a usable image it is refused with a reason, and never crashes.
// Document type declarations are skipped and never read, so no external entity is resolved;
// only https links are taken.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::game {

struct VastAd {
    std::string id;
    std::string imageUrl;      // https
    std::string creativeType;  // "image/png", "image/jpeg" or "image/gif"
    int width = 0, height = 0; // as the response states them; 0 when it does not
    std::string clickThrough;  // https, or empty
    std::vector<std::string> impressions;  // requested when the ad is shown
    std::vector<std::string> completions;  // requested when it has been watched to its end
};

struct VastResult {
    std::optional<VastAd> ad;  // empty: no fill, and `error` says why
    std::string error;
};

VastResult ParseVast(std::string_view body, std::size_t maxBytes);

// Whether a link from a response may be requested: https with a host.
bool IsHttpsLink(std::string_view url);

}  // namespace qs::game
