/*
 * Turns a VAST response body into the first ad that can be shown, or into a reason why there is
 * none. ParseVast checks the size, parses the XML, then goes through the Ad elements in document
 * order until one yields an image. The helpers trim text and drop links that IsHttpsLink refuses.
 * Trackers are gathered only once an image is found, so a returned ad has an image link.
 */
#include "game/ads/vast.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>

namespace qs::game {
namespace {

std::string Trimmed(std::string_view s) {
    // Takes unsigned char because isspace is undefined for negative values, which bytes of UTF-8
    // text become where char is signed.
    auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

// Text of an element, CDATA or plain, trimmed.
std::string TextOf(const pugi::xml_node& node) { return Trimmed(node.child_value()); }

bool IsImageType(std::string type) {
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    return type == "image/png" || type == "image/jpeg" || type == "image/jpg" || type == "image/gif";
}

int IntAttribute(const pugi::xml_node& node, const char* name) {
    const int v = node.attribute(name).as_int(0);
    // A missing, negative or huge size becomes 0, which stands for not stated: 320 stays 320,
    // while -5 and 100000 both give 0.
    return v > 0 && v < 100000 ? v : 0;
}

// Searches at any depth below the node and appends to out. A null event takes the elements
// whatever their event attribute says.
void CollectLinks(const pugi::xml_node& under, const char* element, const char* event, std::vector<std::string>& out) {
    for (const pugi::xpath_node& found : under.select_nodes((std::string(".//") + element).c_str())) {
        const pugi::xml_node n = found.node();
        if (event && std::string_view(n.attribute("event").value()) != event) continue;
        std::string link = TextOf(n);
        if (IsHttpsLink(link)) out.push_back(std::move(link));
    }
}

}  // namespace

bool IsHttpsLink(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size() || url.substr(0, scheme.size()) != scheme) return false;
    const char host = url[scheme.size()];
    return host != '/' && host != ':' &&
           std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

VastResult ParseVast(std::string_view body, std::size_t maxBytes) {
    if (body.size() > maxBytes)
        return {std::nullopt, "the response is " + std::to_string(body.size()) + " bytes, over the cap of " +
                                  std::to_string(maxBytes)};
    pugi::xml_document doc;
    // No parse_doctype: a DOCTYPE (and any entity it declares) is skipped unread; only the five
    // predefined entities and character references are expanded.
    const unsigned flags = pugi::parse_default & ~pugi::parse_doctype;
    const pugi::xml_parse_result parsed = doc.load_buffer(body.data(), body.size(), flags, pugi::encoding_utf8);
    if (!parsed)
        return {std::nullopt, std::string("the response is not well-formed XML (") + parsed.description() +
                                  " at byte " + std::to_string(parsed.offset) + ")"};
    const pugi::xml_node vast = doc.child("VAST");
    if (!vast) return {std::nullopt, "the response is not a VAST document"};
    for (const pugi::xml_node& adNode : vast.children("Ad")) {
        const pugi::xml_node inLine = adNode.child("InLine");
        if (!inLine) continue;  // wrappers are not followed: one request per ad
        VastAd ad;
        ad.id = adNode.attribute("id").value();
        for (const pugi::xpath_node& found : inLine.select_nodes(".//StaticResource")) {
            const pugi::xml_node resource = found.node();
            const std::string link = TextOf(resource);
            // An unusable resource is passed over and the next one in the same ad is tried.
            if (!IsImageType(resource.attribute("creativeType").value()) || !IsHttpsLink(link)) continue;
            const pugi::xml_node holder = resource.parent();  // NonLinear or Companion
            ad.imageUrl = link;
            ad.creativeType = resource.attribute("creativeType").value();
            ad.width = IntAttribute(holder, "width");
            ad.height = IntAttribute(holder, "height");
            // The click link is looked up in the image's own holder, under the name for either
            // kind; without an https link clickThrough stays empty.
            for (const char* click : {"NonLinearClickThrough", "CompanionClickThrough"}) {
                std::string through = TextOf(holder.child(click));
                if (IsHttpsLink(through)) ad.clickThrough = std::move(through);
            }
            // Stops at the first usable image, so the size and click link belong to the same
            // holder as the image.
            break;
        }
        // An in-line ad without a usable image does not end the search; a later Ad may still fill
        // the request.
        if (ad.imageUrl.empty()) continue;
        CollectLinks(inLine, "Impression", nullptr, ad.impressions);
        CollectLinks(inLine, "Tracking", "complete", ad.completions);
        return {std::move(ad), {}};
    }
    return {std::nullopt, "the response holds no in-line ad with an https image creative"};
}

}  // namespace qs::game
