// The body shared by both programs: makes the runtime, registers scenes and templates, and runs
// the headless frame loop until a stop signal.
#pragma once

#include "game/startup/program_options.h"

#include <atomic>
#include <memory>
#include <string>

namespace qs {
class Runtime;
}

namespace qs::game {

// Makes the runtime a program runs on: data folder, log file, registered scenes.
std::unique_ptr<Runtime> MakeProgramRuntime(const ProgramOptions& options, const std::string& name);

// Adds the start-up holder that starts the ad service selection and analytics once, in that
// order, on its first frame (MakeProgramRuntime does this for every program but a dedicated server).
void AddStartUpServices(Runtime& runtime);

// Whether the options give a headless program something to do: serve, host, join, search the
// local network, or one of the window's own modes.
bool AsksForAMode(const ProgramOptions& options);

// Reads server.config of the working directory, once per run, into the options. A file that asks
// for server mode makes the program a dedicated server, unless the command line asks for
// another mode: the command line overrides the file.
void ReadServerConfig(ProgramOptions& options);

// Runs headless until `stop` turns true or the options' time runs out; returns the exit code.
// Asked for nothing (AsksForAMode), it serves as a dedicated server, since an empty lobby
// without a window is of use to nobody. A dedicated server tells in one line where and how to
// join it; `why`, when given, opens that line with the reason it serves ("No display found").
int RunHeadless(const ProgramOptions& options, const std::atomic<bool>& stop, const std::string& why = {});

}  // namespace qs::game
