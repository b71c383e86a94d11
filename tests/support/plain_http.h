// Plain HTTP on 127.0.0.1 for tests: a blocking request (what a monitoring system's scraper or
// curl does), and a stand-in server that records every request and answers each with 200 and
// "{}" — the shape of an orchestrator's local SDK server, without the orchestrator.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qs::test {

struct PlainHttpAnswer {
    int status = 0;  // 0: no answer
    std::string headers;
    std::string body;
};

// Sends `request` (the whole request text) to 127.0.0.1:port and reads the answer until the
// server closes the connection (at most `timeoutMs`).
PlainHttpAnswer PlainHttpExchange(std::uint16_t port, const std::string& request, int timeoutMs = 5000);
PlainHttpAnswer PlainHttpGet(std::uint16_t port, const std::string& path);

struct RecordedRequest {
    std::string method, path, body;
};

class RecordingHttpServer {
public:
    RecordingHttpServer();  // listens on a free port of 127.0.0.1
    ~RecordingHttpServer();
    std::uint16_t port() const { return _port; }
    std::vector<RecordedRequest> Requests() const;
    // Waits until `done` holds for the requests so far; false after `timeoutMs`.
    bool WaitFor(const std::function<bool(const std::vector<RecordedRequest>&)>& done, int timeoutMs = 20000) const;

private:
    void Run();
    int _listener = -1;
    int _wake[2] = {-1, -1};
    std::uint16_t _port = 0;
    std::thread _thread;
    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    std::vector<RecordedRequest> _requests;
};

}  // namespace qs::test
