// The action script of a headless bot: one action a line, read in full before the bot starts so
// that a mistake is reported with its file and line and nothing runs. The language:
//
//   look YAW PITCH         face YAW degrees about the vertical and PITCH degrees (-89..89, up negative)
//   aim PLAYER             face the chest of the player of that name
//   aim nearest KIND       face the nearest living creature of that kind ("Pig"), any creature
//                          ("creature"), or the nearest dropped item within reach of the
//                          bot's height, any ("item") or of that name ("Potion")
//   walk DIRECTION SECONDS forward, back, left or right for SECONDS
//   jump | attack | destroy | place | throw   one press of that button (place: a block in hand)
//   select SLOT|ITEM       quick slot 1..9, or the inventory item of that name
//   wait SECONDS
//   wait until PLAYER within|beyond METRES   until that player is that near (or that far; a
//                          player not in the game is beyond every distance)
//   random SEED SECONDS    seeded random actions for SECONDS
//   respawn                wait for the player's death, then come back through the respawn menu
//                          (a bot that dies anywhere else comes back by itself all the same)
//   say TEXT               TEXT typed into the console, as a player types a line: chat, or a
//                          command such as "/help" (its words joined by single spaces)
//   inventory              log what the inventory holds
//
// Seconds run from 0 to 3600. '#' starts a comment; blank lines are skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::game {

enum class BotActionKind { Look, Aim, Walk, Jump, Select, Attack, Destroy, Place, Throw, Wait, Random, Respawn, Say, Inventory };
enum class BotWalkDirection { Forward, Back, Left, Right };
enum class BotWaitUntil { Time, Within, Beyond };  // what a wait waits for

struct BotAction {
    BotActionKind kind = BotActionKind::Wait;
    float yaw = 0, pitch = 0;  // degrees (look)
    BotWalkDirection direction = BotWalkDirection::Forward;
    double seconds = 0;   // walk, wait, random
    BotWaitUntil until = BotWaitUntil::Time;  // wait
    double metres = 0;    // wait until a player is within or beyond
    int slot = 0;         // select: quick slot 1..9, or 0 when `item` names the item
    std::string item;     // select: the item; aim, wait until: the player; aim nearest: the kind;
                          // say: the line
    bool nearest = false; // aim: at the nearest creature of kind `item`
    std::uint64_t seed = 0;  // random
    int line = 0;         // where it came from; 0 for actions a random line made
    std::string Text() const;  // the action as a script line
    bool operator==(const BotAction&) const = default;
};

struct BotScript {
    static constexpr double MAX_SECONDS = 3600;
    static constexpr int MAX_SLOT = 9;
    static constexpr std::size_t MAX_LINES = 100000;
    static constexpr double MAX_METRES = 100000;
    static constexpr std::size_t MAX_SAY_LENGTH = 256;  // bytes of a said line, as a chat line

    std::vector<BotAction> actions;

    // Nothing when a line is wrong; `error` then says "FILE:LINE: what is wrong".
    static std::optional<BotScript> Parse(std::string_view text, const std::string& file, std::string& error);
    static std::optional<BotScript> Load(const std::string& path, std::string& error);
    // The concrete actions a random line stands for: the same seed gives the same actions.
    static std::vector<BotAction> Expand(std::uint64_t seed, double seconds);
};

const char* ActionName(BotActionKind kind);

}  // namespace qs::game
