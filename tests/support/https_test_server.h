// A real HTTPS server on 127.0.0.1 for tests of what the game downloads. It makes its own CA and
// a server certificate for 127.0.0.1 and localhost when it starts (OpenSSL, nothing on disk but
// the CA's PEM in a temp folder, for the client's extra-CA setting) and answers scripted routes:
//
//   HttpsTestServer server;
//   server.Route("/Config.xml", {.body = "<a>1</a>"});
//   server.Route("/missing", {.status = 404});
//   server.Route("/hang", {.behaviour = TestRoute::Hang});         // never answers
//   server.Route("/slow", {.body = doc, .behaviour = TestRoute::Trickle});
//   server.Route("/huge", {.hugeBytes = 64 << 20});                // streams that many bytes
//   client.Configure({.caFile = server.caFile()});
//   client.Get(server.Url("/Config.xml"), ...);
//
// Unknown paths answer 404. Every connection is served on its own thread and closed after one
// answer; requests are recorded for assertions. Stopping (the destructor) ends hanging and
// trickling answers at once.
#pragma once

#include "support/runtime_fixture.h"
#include "support/temp_dir.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qs::test {

struct TestRoute {
    enum Behaviour { Serve, Hang, Trickle };
    int status = 200;
    std::string body;
    std::string contentType = "application/xml";
    Behaviour behaviour = Serve;
    std::size_t hugeBytes = 0;  // > 0: the body is this many bytes of filler instead of `body`
    bool announceLength = true; // false: no Content-Length, the body ends when the connection closes
    // Trickle: `trickleBytes` of the body every `trickleInterval`.
    std::size_t trickleBytes = 8;
    std::chrono::milliseconds trickleInterval{20};
};

struct ReceivedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

class HttpsTestServer {
public:
    HttpsTestServer();  // listening when it returns; throws when it cannot
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    void Route(const std::string& path, TestRoute route);
    std::uint16_t port() const { return _port; }
    std::string Url(const std::string& path) const;  // "https://127.0.0.1:PORT" + path
    const std::string& caFile() const { return _caFile; }  // PEM of the CA that signed the server

    std::vector<ReceivedRequest> Requests() const;
    int Count(const std::string& path) const;  // requests received for `path`
    // Blocks until `count` requests for `path` have arrived, or `timeout` passes.
    bool WaitForRequests(const std::string& path, int count, std::chrono::milliseconds timeout) const;

private:
    struct Tls;
    void AcceptLoop();
    void Serve(int fd);
    bool WaitUnlessStopped(std::chrono::milliseconds interval);

    TempDir _dir;
    std::string _caFile;
    std::unique_ptr<Tls> _tls;
    int _listen = -1;
    int _wake[2] = {-1, -1};
    std::uint16_t _port = 0;
    std::thread _acceptor;

    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;  // a request arrived, or the server stops
    bool _stopping = false;
    std::map<std::string, TestRoute> _routes;
    std::vector<ReceivedRequest> _requests;
    std::vector<int> _connections;  // open sockets, shut down on stop
    std::vector<std::thread> _servers;
};

// Steps `runtime` one test frame at a time until `done` answers true, blocking between frames
// until the runtime's HTTP client has an answer to hand over (at most 50 ms), so a test waits for
// the network without guessing a time. False once `timeout` of real time has passed.
bool StepUntilAnswered(Runtime& runtime, const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20));
inline bool StepUntilAnswered(TestRuntime& runtime, const std::function<bool()>& done,
                              std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return StepUntilAnswered(*runtime, done, timeout);
}

}  // namespace qs::test
