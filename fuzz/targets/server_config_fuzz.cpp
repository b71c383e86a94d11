// The dedicated server's settings file "server.config" in the working directory: any text is read
// line by line, what cannot be used is skipped with a bounded number of notes, and only the
// world options' own keys are set.
#include "fuzz_support.h"
#include "game/startup/server_settings_file.h"
#include "game/startup/world_options.h"

#include <string_view>

using namespace qs;
using namespace qs::game;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::WriteSeed("server.config", "serverMode=1\ncannibalsAmount=1\nbirdsAmount=0\nwildLifeAmount=2\nislandSize=2\n");
    fuzz::WriteSeed("odd.config", "  SERVERMODE \r\nBIRDSAMOUNT = 99999999999\nislandSize=-3\nwildLifeAmount=1.5\n=\n\x01\x02=3\nbirdsAmount=1\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ServerSettingsFile a = ServerSettingsFile::Parse(text, "server.config");
    fuzz::Require(a.notes.size() <= ServerSettingsFile::MAX_NOTES + 1, "more notes than the file promises");
    for (const auto& [key, value] : a.worldOptions) {
        bool known = false;
        for (const WorldOption& o : WORLD_OPTIONS)
            if (o.preference == key) {
                known = true;
                fuzz::Require(value >= o.minValue && value <= o.maxValue, "a world option outside its range was set");
            }
        fuzz::Require(known, "a key that is no world option was set");
    }
    // Reading is a function of the text alone.
    const ServerSettingsFile b = ServerSettingsFile::Parse(text, "server.config");
    fuzz::Require(a.serverMode == b.serverMode && a.worldOptions == b.worldOptions && a.notes.size() == b.notes.size(),
                  "the same text read twice gave two answers");
    return 0;
}
