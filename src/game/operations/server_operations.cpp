#include "game/operations/server_operations.h"

#include "engine/runtime.h"
#include "game/operations/agones_reporter.h"
#include "game/operations/console_input.h"
#include "game/operations/operator_console.h"
#include "game/operations/server_metrics.h"

#include <cstdio>

namespace qs::game {

ServerOperations::ServerOperations(Runtime& runtime, const ProgramOptions& options, int consoleFd) : _runtime(runtime) {
    if (ConsoleInput::IsConsole(consoleFd)) {
        _console = std::make_unique<OperatorConsole>(runtime, [](const std::string& line) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        });
        _input = std::make_unique<ConsoleInput>(runtime, consoleFd, [this](const ConsoleLine& line) {
            if (line.tooLong) {
                std::printf("That line is longer than %zu bytes; nothing was run\n", ConsoleInput::MAX_LINE);
                std::fflush(stdout);
                return;
            }
            if (line.text.find_first_not_of(" \t\r") != std::string::npos) _runtime.log().Info("Operator: {}", line.text);
            _console->Execute(line.text);
        });
        runtime.log().Info("Operator console on standard input; type help for its commands");
    }
    if (options.metricsPort > 0) {
        _metrics = std::make_unique<ServerMetrics>(runtime);
        std::string error;
        if (_metrics->Start(options.metricsAddress, options.metricsPort, error)) {
            runtime.log().Info("Metrics at http://{}:{}/metrics", options.metricsAddress, _metrics->port());
        } else {
            runtime.log().Error("Metrics not served on {}:{}: {}", options.metricsAddress, options.metricsPort, error);
            _metrics.reset();
        }
    }
    if (auto port = AgonesReporter::PortFromEnvironment(runtime.log())) _agones = std::make_unique<AgonesReporter>(runtime, *port);
}

ServerOperations::~ServerOperations() {
    _input.reset();  // no line reaches the console once it is gone
}

bool ServerOperations::stopRequested() const { return _console && _console->stopRequested(); }

void ServerOperations::BeforeStop() {
    if (_agones) _agones->Shutdown();
}

}  // namespace qs::game
