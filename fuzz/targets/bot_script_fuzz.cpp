// Bot scripts, which operators and load tests hand to a client: any text is either refused with
// "FILE:LINE: ..." or read into actions within the language's limits, each of which reads back
// from its own line as the same action.
#include "fuzz_support.h"
#include "game/hosting/bot_script.h"

#include <string>

using namespace qs;
using namespace qs::game;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::WriteSeed("fighter.bot",
                    "# the fighter\nwait 4\nselect Pistol\naim Player1\nattack\nwait 1.2\nlook 0 89\ndestroy\n"
                    "walk forward 0.6\nlook 90 45\nplace\nselect 7\nthrow\njump\n");
    fuzz::WriteSeed("random.bot", "random 42 30\nwalk left 2.5\nwalk back 0.1\nwait 3600\n");
    fuzz::WriteSeed("comments.bot", "\n   # nothing but comments\n\t\nlook -180.5 -89 # turned\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<BotScript> script = BotScript::Parse(text, "fuzz.bot", error);
    if (!script) {
        fuzz::Require(error.rfind("fuzz.bot:", 0) == 0, "a refused script does not say where");
        return 0;
    }
    for (const BotAction& a : script->actions) {
        fuzz::Require(a.seconds >= 0 && a.seconds <= BotScript::MAX_SECONDS, "an action lasts beyond the limits");
        fuzz::Require(a.slot >= 0 && a.slot <= BotScript::MAX_SLOT, "a slot beyond the quick slots");
        std::string again;
        const std::optional<BotScript> one = BotScript::Parse(a.Text(), "line", again);
        fuzz::Require(one && one->actions.size() == 1, "an action's own line is not read back");
        BotAction read = one->actions[0];
        read.line = a.line;
        fuzz::Require(read == a, "an action reads back as another");
    }
    return 0;
}
