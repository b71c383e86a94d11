// VAST ad responses, which come from an ad server over the internet: any body is either no fill
// with a reason, or an ad whose image and trackers are all https links.
#include "fuzz_support.h"
#include "game/ads/vast.h"

using namespace qs;
using namespace qs::game;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::WriteSeed("inline.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<VAST version="4.1" xmlns="http://www.iab.com/VAST">
  <Ad id="ad-7"><InLine><AdSystem>Quarry Ads</AdSystem><AdTitle>Pickaxes</AdTitle>
    <Impression id="a"><![CDATA[ https://ads.test/imp?a=1 ]]></Impression>
    <Impression id="c">http://ads.test/plain</Impression>
    <Creatives>
      <Creative id="n"><NonLinearAds>
        <NonLinear width="480" height="320">
          <StaticResource creativeType="image/PNG"><![CDATA[https://ads.test/a.png]]></StaticResource>
          <NonLinearClickThrough>https://shop.test/</NonLinearClickThrough>
        </NonLinear>
        <TrackingEvents><Tracking event="complete">https://ads.test/done</Tracking></TrackingEvents>
      </NonLinearAds></Creative>
    </Creatives>
  </InLine></Ad>
</VAST>)");
    fuzz::WriteSeed("companion.xml",
                    "<VAST version=\"4.0\"><Ad id=\"c\"><InLine><Creatives><Creative><CompanionAds>"
                    "<Companion width=\"300\" height=\"250\"><StaticResource creativeType=\"image/jpeg\">"
                    "https://ads.test/c.jpg</StaticResource><CompanionClickThrough>https://shop.test/c"
                    "</CompanionClickThrough></Companion></CompanionAds></Creative></Creatives></InLine></Ad></VAST>");
    fuzz::WriteSeed("wrapper.xml",
                    "<VAST version=\"4.0\"><Ad><Wrapper><VASTAdTagURI>https://other.test/vast</VASTAdTagURI>"
                    "</Wrapper></Ad></VAST>");
    fuzz::WriteSeed("doctype.xml",
                    "<?xml version=\"1.0\"?><!DOCTYPE VAST [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
                    "<VAST version=\"4.0\"><Ad><InLine><AdTitle>&x;</AdTitle></InLine></Ad></VAST>");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const VastResult r = ParseVast(std::string_view(reinterpret_cast<const char*>(data), size), 256 * 1024);
    if (!r.ad) {
        fuzz::Require(!r.error.empty(), "no fill without a reason");
        return 0;
    }
    fuzz::Require(IsHttpsLink(r.ad->imageUrl), "an ad image that is not an https link");
    fuzz::Require(r.ad->clickThrough.empty() || IsHttpsLink(r.ad->clickThrough), "a click-through that is not https");
    for (const std::string& link : r.ad->impressions) fuzz::Require(IsHttpsLink(link), "an impression that is not https");
    for (const std::string& link : r.ad->completions) fuzz::Require(IsHttpsLink(link), "a completion that is not https");
    return 0;
}
