// Reading VAST responses: the one usable image creative and its trackers, and every way an
// untrusted response is refused as no fill.
#include "game/ads/vast.h"

#include <gtest/gtest.h>

namespace qs::game {
namespace {

// One VAST response mixes usable and unusable parts, and the tests check what ParseVast keeps of
// it. A result holds either an ad or an error text, so the good cases print the error when the ad
// is absent and the refused cases look for a fragment in it. The document puts a video creative
// and a non-HTTPS image ahead of the usable image, so a parser that simply took the first creative
// or the first resource would fail. The remaining tests pass small bodies that each break one
// condition, and one body whose link holds an entity reference.
constexpr const char* IMAGE_AD = R"(<?xml version="1.0" encoding="UTF-8"?>
<VAST version="4.1" xmlns="http://www.iab.com/VAST">
  <Ad id="ad-7">
    <InLine>
      <AdSystem>Quarry Ads</AdSystem>
      <AdTitle>Pickaxes</AdTitle>
      <Impression id="a"><![CDATA[ https://ads.test/imp?a=1 ]]></Impression>
      <Impression id="b">https://ads.test/imp?b=1</Impression>
      <Impression id="c">http://ads.test/plain</Impression>
      <Creatives>
        <Creative id="v">
          <Linear><MediaFiles><MediaFile type="video/mp4">https://ads.test/v.mp4</MediaFile></MediaFiles>
            <TrackingEvents><Tracking event="start">https://ads.test/start</Tracking></TrackingEvents>
          </Linear>
        </Creative>
        <Creative id="n">
          <NonLinearAds>
            <NonLinear width="640" height="360">
              <StaticResource creativeType="image/gif">ftp://ads.test/x.gif</StaticResource>
            </NonLinear>
            <NonLinear width="480" height="320">
              <StaticResource creativeType="image/PNG"><![CDATA[https://ads.test/a.png]]></StaticResource>
              <NonLinearClickThrough>https://shop.test/</NonLinearClickThrough>
            </NonLinear>
            <TrackingEvents>
              <Tracking event="complete">https://ads.test/done</Tracking>
              <Tracking event="midpoint">https://ads.test/mid</Tracking>
            </TrackingEvents>
          </NonLinearAds>
        </Creative>
      </Creatives>
    </InLine>
  </Ad>
</VAST>)";

TEST(Vast, AnInLineAdYieldsItsHttpsImageCreativeAndTrackers) {
    // The cap is 1 << 16, or 65536 bytes, well above the length of this document, so size plays no
    // part here.
    VastResult r = ParseVast(IMAGE_AD, 1 << 16);
    // Stops the test here on a refusal, because the lines below dereference the ad.
    ASSERT_TRUE(r.ad) << r.error;
    EXPECT_EQ(r.ad->id, "ad-7");
    EXPECT_EQ(r.ad->imageUrl, "https://ads.test/a.png") << "the ftp creative is passed over";
    // Size and link must come from the same NonLinear as the image: 480 by 320 belongs to the
    // second one, 640 by 360 to the one passed over. Its type is written image/PNG, so the type
    // has to match without regard to case.
    EXPECT_EQ(r.ad->width, 480);
    EXPECT_EQ(r.ad->height, 320);
    EXPECT_EQ(r.ad->clickThrough, "https://shop.test/");
    // Order follows the document. The first link loses the spaces inside its CDATA section, and
    // the third is left out because it is plain http.
    EXPECT_EQ(r.ad->impressions, (std::vector<std::string>{"https://ads.test/imp?a=1", "https://ads.test/imp?b=1"}));
    // Of the three tracking events only "complete" is kept; "midpoint" and the video creative's
    // "start" must not end up here.
    EXPECT_EQ(r.ad->completions, (std::vector<std::string>{"https://ads.test/done"}));
}

// Each case names the stage that should refuse it: the size check, the XML parser, the check of
// the root element, or the search for a usable ad. The entity case gets as far as the last stage,
// so its DOCTYPE alone does not make a document malformed; it is refused because it holds no Ad.
TEST(Vast, UntrustedOrUnusableResponsesAreNoFillWithAReason) {
    struct Case {
        const char* name;
        // A std::string and not a pointer, because the binary case contains null bytes. Its
        // explicit length of 10 keeps the two at the end, which a C string would cut off.
        std::string body;
        // Only the first case sets a low cap: the sample ad is far longer than 100 bytes, so a
        // body that is accepted elsewhere is refused for its size alone.
        std::size_t cap;
        const char* reason;  // a fragment of the error
    } cases[] = {
        {"over the cap", IMAGE_AD, 100, "over the cap of 100"},
        {"not well-formed", "<VAST version=\"4.0\"><Ad><InLine>", 1 << 16, "not well-formed XML"},
        {"empty", "", 1 << 16, "not well-formed XML"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), 1 << 16, "not well-formed XML"},
        {"not VAST", "<html><body>hello</body></html>", 1 << 16, "not a VAST document"},
        {"no ads", "<VAST version=\"4.0\"/>", 1 << 16, "no in-line ad"},
        {"video only",
         "<VAST version=\"4.0\"><Ad><InLine><Creatives><Creative><Linear><MediaFiles>"
         "<MediaFile type=\"video/mp4\">https://ads.test/v.mp4</MediaFile></MediaFiles></Linear></Creative>"
         "</Creatives></InLine></Ad></VAST>",
         1 << 16, "no in-line ad"},
        {"wrapper",
         "<VAST version=\"4.0\"><Ad><Wrapper><VASTAdTagURI>https://other.test/vast</VASTAdTagURI></Wrapper></Ad>"
         "</VAST>",
         1 << 16, "no in-line ad"},
        {"plain http image",
         "<VAST version=\"4.0\"><Ad><InLine><Creatives><Creative><NonLinearAds><NonLinear>"
         "<StaticResource creativeType=\"image/png\">http://ads.test/a.png</StaticResource>"
         "</NonLinear></NonLinearAds></Creative></Creatives></InLine></Ad></VAST>",
         1 << 16, "no in-line ad"},
        {"html resource",
         "<VAST version=\"4.0\"><Ad><InLine><Creatives><Creative><NonLinearAds><NonLinear>"
         "<StaticResource creativeType=\"text/html\">https://ads.test/a.html</StaticResource>"
         "</NonLinear></NonLinearAds></Creative></Creatives></InLine></Ad></VAST>",
         1 << 16, "no in-line ad"},
        {"entity expansion",
         "<?xml version=\"1.0\"?><!DOCTYPE VAST [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
         "<VAST version=\"4.0\">&b;</VAST>",
         1 << 16, "no in-line ad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VastResult r = ParseVast(c.body, c.cap);
        EXPECT_FALSE(r.ad);
        // A fragment is enough, so the rest of the wording may change without breaking the table.
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
}

TEST(Vast, AnExternalEntityIsNeverResolved) {
    // The declaration is skipped unread and the reference stays as it was written, so nothing of
    // the named file can reach a link.
    const char* body =
        "<?xml version=\"1.0\"?><!DOCTYPE VAST [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
        "<VAST version=\"4.0\"><Ad><InLine><Creatives><Creative><NonLinearAds><NonLinear>"
        "<StaticResource creativeType=\"image/png\">https://ads.test/&x;.png</StaticResource>"
        "</NonLinear></NonLinearAds></Creative></Creatives></InLine></Ad></VAST>";
    VastResult r = ParseVast(body, 1 << 16);
    ASSERT_TRUE(r.ad) << r.error;
    // Both the ampersand and the semicolon survive, so the reference is neither expanded nor
    // dropped, and the response still counts as an ad.
    EXPECT_EQ(r.ad->imageUrl, "https://ads.test/&x;.png");
}

}  // namespace
}  // namespace qs::game
