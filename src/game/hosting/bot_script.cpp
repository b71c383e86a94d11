#include "game/hosting/bot_script.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <fstream>

namespace qs::game {
namespace {

constexpr std::size_t MAX_FILE_BYTES = 4 * 1024 * 1024;

// Counts the carriage return as a blank, so files with Windows line ends parse the same. "walk
// left 2\r" gives three words; a blank line gives none.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.emplace_back(line.substr(start, i - start));
    }
    return out;
}

// The number must fill the whole word: "1.5x" is refused, though out then already holds 1.5. The
// finite check is needed because from_chars also accepts "inf" and "nan".
bool Number(const std::string& word, double& out) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

bool Seconds(const std::string& word, double& out) {
    return Number(word, out) && out >= 0 && out <= BotScript::MAX_SECONDS;
}

struct Verb {
    const char* name;
    BotActionKind kind;
};
constexpr Verb VERBS[] = {{"look", BotActionKind::Look},       {"aim", BotActionKind::Aim},
                          {"walk", BotActionKind::Walk},
                          {"jump", BotActionKind::Jump},       {"select", BotActionKind::Select},
                          {"attack", BotActionKind::Attack},   {"destroy", BotActionKind::Destroy},
                          {"place", BotActionKind::Place},     {"throw", BotActionKind::Throw},
                          {"wait", BotActionKind::Wait},       {"random", BotActionKind::Random},
                          {"respawn", BotActionKind::Respawn}, {"say", BotActionKind::Say},
                          {"inventory", BotActionKind::Inventory}};

// The index is the value of BotWalkDirection, so this order must match the enum; ParseLine casts
// the index to it and Text casts back.
constexpr const char* DIRECTIONS[] = {"forward", "back", "left", "right"};

// What is wrong with the words of one line; empty when `out` holds the action.
std::string ParseLine(const std::vector<std::string>& w, BotAction& out) {
    const Verb* verb = nullptr;
    for (const Verb& v : VERBS)
        if (w[0] == v.name) verb = &v;
    if (!verb) return "unknown action '" + w[0] + "'";
    out.kind = verb->kind;
    const std::size_t args = w.size() - 1;
    const std::string name = verb->name;
    switch (verb->kind) {
    case BotActionKind::Look: {
        double yaw = 0, pitch = 0;
        if (args != 2 || !Number(w[1], yaw) || !Number(w[2], pitch))
            return "look takes YAW and PITCH in degrees";
        if (pitch < -89 || pitch > 89) return "look's PITCH lies from -89 to 89 degrees, not " + w[2];
        out.yaw = static_cast<float>(std::fmod(yaw, 360.0));
        out.pitch = static_cast<float>(pitch);
        return {};
    }
    case BotActionKind::Walk: {
        if (args != 2) return "walk takes a DIRECTION (forward, back, left, right) and SECONDS";
        bool known = false;
        for (int d = 0; d < 4; ++d)
            if (w[1] == DIRECTIONS[d]) {
                out.direction = static_cast<BotWalkDirection>(d);
                known = true;
            }
        if (!known) return "walk's DIRECTION is forward, back, left or right, not '" + w[1] + "'";
        if (!Seconds(w[2], out.seconds)) return "walk's SECONDS lie from 0 to 3600, not '" + w[2] + "'";
        return {};
    }
    case BotActionKind::Wait: {
        if (args == 0 || w[1] != "until") {
            if (args != 1 || !Seconds(w[1], out.seconds)) return "wait takes SECONDS from 0 to 3600";
            return {};
        }
        // wait until NAME within|beyond METRES; the name may hold spaces.
        const std::size_t n = w.size();
        if (n < 5 || (w[n - 2] != "within" && w[n - 2] != "beyond"))
            return "wait until takes a PLAYER, within or beyond, and METRES";
        if (!Number(w[n - 1], out.metres) || out.metres < 0 || out.metres > BotScript::MAX_METRES)
            return "wait until's METRES lie from 0 to 100000, not '" + w[n - 1] + "'";
        out.until = w[n - 2] == "within" ? BotWaitUntil::Within : BotWaitUntil::Beyond;
        for (std::size_t i = 2; i < n - 2; ++i) out.item += (i > 2 ? " " : "") + w[i];
        return {};
    }
    case BotActionKind::Random: {
        if (args != 2) return "random takes a SEED and SECONDS";
        const char* end = w[1].data() + w[1].size();
        auto [ptr, ec] = std::from_chars(w[1].data(), end, out.seed);
        if (ec != std::errc() || ptr != end) return "random's SEED is a whole number from 0, not '" + w[1] + "'";
        if (!Seconds(w[2], out.seconds)) return "random's SECONDS lie from 0 to 3600, not '" + w[2] + "'";
        return {};
    }
    case BotActionKind::Aim:
        if (args == 0) return "aim takes the NAME of a player, or nearest and a KIND of creature";
        if (w[1] == "nearest") {
            if (args != 2) return "aim nearest takes one KIND: a creature's kind, creature, item or an item's name";
            out.nearest = true;
            out.item = w[2];
            return {};
        }
        for (std::size_t i = 1; i < w.size(); ++i) out.item += (i > 1 ? " " : "") + w[i];
        return {};
    case BotActionKind::Select: {
        if (args == 0) return "select takes a quick SLOT (1 to 9) or an ITEM name";
        if (args == 1 && w[1].find_first_not_of("0123456789") == std::string::npos) {
            double slot = 0;
            if (!Number(w[1], slot) || slot < 1 || slot > BotScript::MAX_SLOT)
                return "select's SLOT lies from 1 to 9, not " + w[1];
            out.slot = static_cast<int>(slot);
            return {};
        }
        // Item names may hold spaces ("Health Potion").
        for (std::size_t i = 1; i < w.size(); ++i) out.item += (i > 1 ? " " : "") + w[i];
        return {};
    }
    case BotActionKind::Say:
        if (args == 0) return "say takes the TEXT of a console line";
        for (std::size_t i = 1; i < w.size(); ++i) out.item += (i > 1 ? " " : "") + w[i];
        if (out.item.size() > BotScript::MAX_SAY_LENGTH)
            return "say's TEXT is longer than " + std::to_string(BotScript::MAX_SAY_LENGTH) + " bytes";
        return {};
    case BotActionKind::Jump:
    case BotActionKind::Attack:
    case BotActionKind::Destroy:
    case BotActionKind::Place:
    case BotActionKind::Throw:
    case BotActionKind::Respawn:
    case BotActionKind::Inventory:
        if (args != 0) return name + " takes nothing after it";
        return {};
    }
    return "unknown action '" + w[0] + "'";
}

// Our own small generator, so a seed gives the same actions on every machine.
class SplitMix {
public:
    explicit SplitMix(std::uint64_t seed) : _s(seed) {}
    std::uint64_t Next() {
        // Unsigned arithmetic wraps by definition, so the overflow here and in the multiplications
        // gives the same bits everywhere.
        std::uint64_t z = (_s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must be above 0, since it is the divisor; the result runs from 0 to n - 1.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    // Keeps the top 53 bits and divides by 2^53. A double holds both exactly, so the result cannot
    // round up to 1.
    double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }  // [0, 1)

private:
    std::uint64_t _s;
};

}  // namespace

const char* ActionName(BotActionKind kind) {
    for (const Verb& v : VERBS)
        if (v.kind == kind) return v.name;
    return "?";
}

std::string BotAction::Text() const {
    // Numbers in their shortest form that reads back the same, so a line the log shows can be
    // pasted into a script and does exactly that.
    std::string s = ActionName(kind);
    switch (kind) {
    case BotActionKind::Look: s += fmt::format(" {} {}", yaw, pitch); break;
    case BotActionKind::Walk: s += fmt::format(" {} {}", DIRECTIONS[static_cast<int>(direction)], seconds); break;
    case BotActionKind::Wait:
        if (until == BotWaitUntil::Time) s += fmt::format(" {}", seconds);
        else s += fmt::format(" until {}{}{}", item, until == BotWaitUntil::Within ? " within " : " beyond ", metres);
        break;
    case BotActionKind::Random: s += fmt::format(" {} {}", seed, seconds); break;
    case BotActionKind::Aim: s += (nearest ? " nearest " : " ") + item; break;
    case BotActionKind::Say: s += " " + item; break;
    case BotActionKind::Select: s += slot > 0 ? " " + std::to_string(slot) : " " + item; break;
    default: break;
    }
    return s;
}

std::optional<BotScript> BotScript::Parse(std::string_view text, const std::string& file, std::string& error) {
    BotScript script;
    int lineNumber = 0;
    std::size_t pos = 0;
    // The test is <= so that a last line without a newline, and even an empty text, gets its pass.
    // For "jump\n" pos goes 0, 5, 6: the pass at 5 sees an empty line, and 6 ends the loop.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (static_cast<std::size_t>(lineNumber) > MAX_LINES) {
            error = file + ":" + std::to_string(lineNumber) + ": more than " + std::to_string(MAX_LINES) + " lines";
            return std::nullopt;
        }
        // Cut before the words are split, so '#' cannot be part of a player or item name.
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const std::vector<std::string> words = Words(line);
        if (words.empty()) continue;
        BotAction action;
        action.line = lineNumber;
        if (std::string why = ParseLine(words, action); !why.empty()) {
            error = file + ":" + std::to_string(lineNumber) + ": " + why;
            return std::nullopt;
        }
        script.actions.push_back(std::move(action));
    }
    if (script.actions.empty()) {
        error = file + ": no actions";
        return std::nullopt;
    }
    return script;
}

std::optional<BotScript> BotScript::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    std::string text;
    // Asks for one byte more than allowed: a file of exactly the limit passes, and a larger one
    // shows by filling the extra byte, without being read to its end.
    text.resize(MAX_FILE_BYTES + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > MAX_FILE_BYTES) {
        error = path + ": larger than " + std::to_string(MAX_FILE_BYTES) + " bytes";
        return std::nullopt;
    }
    return Parse(text, path, error);
}

// The order and the ranges of the rng calls are part of the result: adding, dropping or swapping
// one changes what existing seeds play. The last action may run past `seconds`; 0 seconds gives an
// empty list.
std::vector<BotAction> BotScript::Expand(std::uint64_t seed, double seconds) {
    SplitMix rng(seed);
    std::vector<BotAction> out;
    double planned = 0;
    constexpr double PRESS_PAUSE = 0.4;  // seconds after a press, so cooldowns can pass
    while (planned < seconds) {
        BotAction a;
        const int pick = rng.Below(20);
        // The bounds are running totals out of 20: look 4, walk 4, jump 1, attack 3, destroy 2,
        // place 2, throw 1, select 2, wait 1.
        if (pick < 4) {
            a.kind = BotActionKind::Look;
            a.yaw = static_cast<float>(rng.Below(360));
            // Gives -20 to 40 degrees; as up is negative, the bot looks down more often than up.
            a.pitch = static_cast<float>(rng.Below(61) - 20);
        } else if (pick < 8) {
            a.kind = BotActionKind::Walk;
            a.direction = static_cast<BotWalkDirection>(rng.Below(4));
            a.seconds = 0.2 + rng.Unit() * 0.8;
        } else if (pick < 9) {
            a.kind = BotActionKind::Jump;
        } else if (pick < 12) {
            a.kind = BotActionKind::Attack;
        } else if (pick < 14) {
            a.kind = BotActionKind::Destroy;
        } else if (pick < 16) {
            a.kind = BotActionKind::Place;
        } else if (pick < 17) {
            a.kind = BotActionKind::Throw;
        } else if (pick < 19) {
            a.kind = BotActionKind::Select;
            a.slot = 1 + rng.Below(MAX_SLOT);
        } else {
            a.kind = BotActionKind::Wait;
            a.seconds = rng.Unit();
        }
        const bool press = a.kind == BotActionKind::Jump || a.kind == BotActionKind::Attack ||
                           a.kind == BotActionKind::Destroy || a.kind == BotActionKind::Place ||
                           a.kind == BotActionKind::Throw;
        // Actions without a length of their own count as a thirtieth of a second, so planned grows
        // even in a run of looks and selects. A press costs about 0.43 seconds with its pause.
        planned += a.kind == BotActionKind::Walk || a.kind == BotActionKind::Wait ? a.seconds : 1.0 / 30;
        out.push_back(a);
        if (press) {
            BotAction pause;
            pause.kind = BotActionKind::Wait;
            pause.seconds = PRESS_PAUSE;
            planned += PRESS_PAUSE;
            out.push_back(pause);
        }
    }
    return out;
}

}  // namespace qs::game
