// The remote configuration document Config.xml, downloaded at every lobby visit: any body is
// either flattened into key = value settings, or refused whole with nothing stored.
#include "engine/runtime.h"
#include "fuzz_support.h"
#include "game/startup/config_loader.h"

using namespace qs;
using namespace qs::game;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::WriteSeed("config.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<Config>
  <_Quarrystead_Android_LoadingAd>1</_Quarrystead_Android_LoadingAd>
  <_Quarrystead_Android_willBeReborn>0</_Quarrystead_Android_willBeReborn>
  <_Quarrystead_NewGameAd>1</_Quarrystead_NewGameAd>
  <ads on="no"><a k="v">yes</a></ads><b/>
</Config>)");
    fuzz::WriteSeed("namespaces.xml", R"(<c:r xmlns:c="urn:c"><c:a>1</c:a><a>2</a><a><![CDATA[3]]></a></c:r>)");
    fuzz::WriteSeed("entity.xml",
                    R"(<?xml version="1.0"?><!DOCTYPE r [<!ENTITY xxe SYSTEM "file:///etc/hostname">]><r><a>&xxe;</a></r>)");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::unique_ptr<Runtime> runtime = fuzz::QuietRuntime("config");
    // The settings of every document stored so far stay for the run (as they do over a player's
    // lobby visits); millions of documents would fill the memory, so a fresh runtime now and then.
    if (ConfigLoader::Data(*runtime).size() > 100000) runtime = fuzz::QuietRuntime("config");
    const std::size_t before = ConfigLoader::Data(*runtime).size();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string why;
    if (!ConfigLoader::SaveConfigData(*runtime, text, &why)) {
        fuzz::Require(!why.empty(), "a refused document without a reason");
        fuzz::Require(ConfigLoader::Data(*runtime).size() == before, "a refused document stored settings");
    }
    return 0;
}
