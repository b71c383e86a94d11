// The dedicated server's operator console: one command a line (from standard input, see
// ConsoleInput, or from a test), each answered with lines handed to `out`.
//   status      players, creatures, objects, chunks, frame time, traffic, refused peers, saves
//   players     one line per player: name, connection, address, health, score
//   say TEXT    an announcement to every player
//   kick NAME   closes that player's connection
//   save        saves the world now; a second answer follows when it is written
//   stop        stops the server cleanly (the world is saved first), as SIGTERM does
//   help        the commands
// Anything else is answered with a short error. The console runs on the main thread.
#pragma once

#include "engine/runtime.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qs::game {

class OperatorConsole {
public:
    using Output = std::function<void(const std::string& line)>;

    OperatorConsole(Runtime& runtime, Output out);
    ~OperatorConsole();
    OperatorConsole(const OperatorConsole&) = delete;
    OperatorConsole& operator=(const OperatorConsole&) = delete;

    void Execute(std::string_view line);
    bool stopRequested() const { return _stop; }

private:
    void Status();
    void Players();
    void Say(const std::string& text);
    void Kick(const std::string& name);
    void Save();
    void Help();
    void CheckSaveAnswer();

    Runtime& _runtime;
    Output _out;
    bool _stop = false;
    std::uint64_t _awaitedSave = 0;  // the save number an answer is owed for; 0: none
    Runtime::HookId _hook = 0;
};

}  // namespace qs::game
