// SIGINT and SIGTERM ask the frame loop to stop, so a program always shuts down cleanly.
#pragma once

#include <atomic>
#include <csignal>

namespace qs::app {

inline std::atomic<bool>& StopRequested() {
    static std::atomic<bool> stop{false};
    return stop;
}

inline void InstallStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = [](int) { StopRequested().store(true); };
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace qs::app
