// Asynchronous HTTPS requests for one runtime. Transfers run on one worker thread (a curl multi
// handle); each answer is handed back to the main thread as a posted action, so it is seen at the
// start of a frame and game code never meets another thread. Sending only queues the request:
// nothing here waits for the network on the main thread.
//
//   HttpRequest req;
//   req.url = "https://example.test/Config.xml";
//   _download = HttpClient::Of(runtime).Send(std::move(req), [](const HttpResult& r) { ... });
//
// The returned HttpRequestHandle is the request's owner: destroying it (with the component that
// holds it) cancels the transfer, and the callback never runs after that. A routine may instead
// keep the handle and check IsDone() once per frame, then read Result().
//
// Safety rules every request follows: https only, unless the client's settings allow plain http
// (tests) or the request is marked for a service on this machine (plain http to loopback only); certificates verified against the system's store plus an optional extra CA file; a
// time limit per request; a body-size cap past which the transfer is aborted and reported as
// TooLarge; redirects followed a few times, https only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qs {

class Runtime;

namespace http {

// How a transfer ended. Completed means a whole answer arrived, whatever its status code.
enum class HttpOutcome {
    Completed,
    NetworkError,  // resolve, connect, TLS (a certificate not trusted among them) or a broken transfer
    Timeout,       // the request's time limit passed
    TooLarge,      // the body passed the request's cap; the transfer was aborted
    Refused,       // not sent: a scheme other than https (or http where allowed), or an empty url
};
const char* ToString(HttpOutcome outcome);

struct HttpRequest {
    std::string method = "GET";     // "GET", "POST" or "PUT"
    std::string url;
    std::string body;               // sent with POST and PUT
    std::vector<std::string> headers;  // "Name: value" lines
    double timeout = 15;            // seconds for the whole transfer, connect included
    std::size_t maxBodyBytes = 1 << 20;  // bytes of response body accepted
    // Plain http to a service on this machine (an orchestrator's local SDK server): the url must
    // be http://127.0.0.1:PORT/..., and no redirect is followed.
    bool loopbackHttp = false;
};

struct HttpResult {
    HttpOutcome outcome = HttpOutcome::NetworkError;
    long status = 0;   // HTTP status code; 0 when no answer arrived
    std::string body;  // the response body (what had arrived, for an error status)
    // Empty on a 2xx answer; otherwise what went wrong, fit for a log line: "HTTP 404 Not Found"
    // for an error status, the transport's own message for the rest.
    std::string error;
    bool Ok() const { return outcome == HttpOutcome::Completed && status >= 200 && status < 300; }
};

struct HttpSettings {
    std::string caFile;          // PEM file of extra trusted certificates, beside the system's store
    bool allowPlainHttp = false; // tests only: let http:// urls through
    int maxRedirects = 3;
};

struct HttpRequestState;

// Owns one request; move-only. Destroying or Cancel()ing it stops the transfer.
class HttpRequestHandle {
public:
    HttpRequestHandle() = default;
    explicit HttpRequestHandle(std::shared_ptr<HttpRequestState> state);
    HttpRequestHandle(HttpRequestHandle&&) noexcept = default;
    HttpRequestHandle& operator=(HttpRequestHandle&& other) noexcept;
    HttpRequestHandle(const HttpRequestHandle&) = delete;
    HttpRequestHandle& operator=(const HttpRequestHandle&) = delete;
    ~HttpRequestHandle();

    void Cancel();
    // Main thread: true once the result has been delivered (the callback, if any, has run).
    bool IsDone() const;
    const HttpResult& Result() const;  // valid once IsDone()
    explicit operator bool() const { return static_cast<bool>(_state); }

private:
    std::shared_ptr<HttpRequestState> _state;
};

class HttpClient {
public:
    // The client of a runtime, made on first use; its worker starts with the first request.
    static HttpClient& Of(Runtime& runtime);

    HttpClient();
    ~HttpClient();  // cancels what is in flight and joins the worker
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Applies to requests sent afterwards. An extra CA file that cannot be read is logged and
    // left out, so only the system's store is trusted.
    void Configure(HttpSettings settings);
    const HttpSettings& settings() const { return _settings; }

    // Queues the request; `done` (may be empty) runs on the main thread at the start of a later
    // frame, never inside this call.
    HttpRequestHandle Send(HttpRequest request, std::function<void(const HttpResult&)> done = {});
    HttpRequestHandle Get(const std::string& url, std::function<void(const HttpResult&)> done = {});

    // Requests queued or on the wire whose result has not yet been handed to the main thread.
    std::size_t InFlight() const;
    // Blocks the calling thread until a result is waiting to be delivered, or `timeout` passes;
    // true when one is. For tools and tests that step a runtime until an answer is in, instead of
    // sleeping for a guessed time.
    bool WaitForResult(std::chrono::milliseconds timeout);

private:
    struct Worker;
    void Bind(Runtime& runtime);
    void Deliver(const std::shared_ptr<HttpRequestState>& state);

    Runtime* _runtime = nullptr;
    HttpSettings _settings;
    std::string _caFileUsed;  // _settings.caFile once it was found readable
    std::unique_ptr<Worker> _worker;

    mutable std::mutex _mutex;
    std::condition_variable _ready;
    std::size_t _waiting = 0;  // results posted, not yet delivered
    std::size_t _inFlight = 0;
};

}  // namespace http
}  // namespace qs
