// What an operator runs a dedicated server with, made once the server serves: the console on
// standard input when that is a terminal or a pipe, the metrics endpoint when a port is given,
// and reports to the orchestrator when its SDK port is in the environment. None of them is
// needed for the others; one that cannot start is logged and the server goes on without it.
#pragma once

#include "game/startup/program_options.h"

#include <memory>

namespace qs {
class Runtime;
}

namespace qs::game {

class AgonesReporter;
class ConsoleInput;
class OperatorConsole;
class ServerMetrics;

class ServerOperations {
public:
    ServerOperations(Runtime& runtime, const ProgramOptions& options, int consoleFd = 0);
    ~ServerOperations();
    ServerOperations(const ServerOperations&) = delete;
    ServerOperations& operator=(const ServerOperations&) = delete;

    // The operator typed `stop`.
    bool stopRequested() const;
    // Before the server stops: the orchestrator is told.
    void BeforeStop();

private:
    Runtime& _runtime;
    std::unique_ptr<OperatorConsole> _console;
    std::unique_ptr<ConsoleInput> _input;
    std::unique_ptr<ServerMetrics> _metrics;
    std::unique_ptr<AgonesReporter> _agones;
};

}  // namespace qs::game
