// A server program (the dedicated server, or the game hosting) run by an end-to-end test on
// loopback, with what such tests ask of it: the address it listens on, its output (the world
// hash it prints when it ends: WorldHashLine), and a clean stop.
#pragma once

#include "support/process.h"
#include "support/program_output.h"

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace qs::test {

class ServedWorld {
public:
    // Starts `program` with `args` and waits until it listens (the port of its log line).
    ServedWorld(const std::string& program, const std::vector<std::string>& args)
        : _process(std::make_unique<ChildProcess>(program, args)) {
        if (auto line = _process->WaitForLine("Server listening on port ", std::chrono::seconds(60))) {
            std::smatch m;
            if (std::regex_search(*line, m, std::regex("port (\\d+)"))) _address = "127.0.0.1:" + m[1].str();
        }
    }
    // Once the game scene's world has started (then a stop saves it); false when it did not.
    bool WaitForWorld() { return _process->WaitForOutput("Voxel world '", std::chrono::seconds(60)); }
    // Empty when the program never listened.
    const std::string& address() const { return _address; }
    ChildProcess& process() { return *_process; }
    std::string Output() const { return _process->Output(); }
    // SIGTERM, then the exit code (nothing when it did not end in time).
    std::optional<int> Stop() {
        _process->Signal(SIGTERM);
        return _process->Wait(std::chrono::seconds(60));
    }

private:
    std::unique_ptr<ChildProcess> _process;
    std::string _address;
};

}  // namespace qs::test
