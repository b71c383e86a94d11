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

// Runs headless until `stop` turns true or the options' time runs out; returns the exit code.
int RunHeadless(const ProgramOptions& options, const std::atomic<bool>& stop);

}  // namespace qs::game
