// A small HTTP/1.1 server on its own thread for one document that the main thread keeps current,
// such as a server's metrics: GET (or HEAD) of its path answers the text last published; any
// other path is 404 and any other method 405. Requests are read with a size cap and a time limit,
// one connection at a time, and answered with "Connection: close", so a slow or hostile client
// costs it a few seconds at most and never touches the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace qs::http {

struct TextHttpServerSettings {
    std::string address = "127.0.0.1";  // IPv4 address to listen on
    std::uint16_t port = 0;             // 0: a free port (read it back with port())
    std::string path = "/metrics";
    std::string contentType = "text/plain; version=0.0.4; charset=utf-8";
    double requestTimeout = 2;          // seconds a client has to send its request
    std::size_t maxRequestBytes = 8192;
};

class TextHttpServer {
public:
    TextHttpServer() = default;
    ~TextHttpServer();  // stops the thread and closes the socket
    TextHttpServer(const TextHttpServer&) = delete;
    TextHttpServer& operator=(const TextHttpServer&) = delete;

    // Binds and starts serving; false with `error` filled when the address or port cannot be had.
    bool Start(const TextHttpServerSettings& settings, std::string& error);
    void Stop();
    bool running() const { return _listener >= 0; }
    std::uint16_t port() const { return _port; }
    // Thread-safe: the text later requests are answered with.
    void Publish(std::string text);
    std::uint64_t requestsServed() const { return _served.load(); }

private:
    void Run();
    void Serve(int client);

    TextHttpServerSettings _settings;
    int _listener = -1;
    int _wake[2] = {-1, -1};  // a byte on it ends the thread's wait
    std::uint16_t _port = 0;
    std::thread _thread;
    std::mutex _mutex;
    std::string _text;  // guarded by _mutex
    std::atomic<std::uint64_t> _served{0};
};

}  // namespace qs::http
