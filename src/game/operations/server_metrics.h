// A dedicated server's metrics in the text exposition format that monitoring systems scrape
// (Prometheus and the systems that read its format): players, creatures, objects, chunks, frame
// time quantiles, bytes in and out, saves and their duration, and what was refused from
// misbehaving peers. Served at http://ADDRESS:PORT/metrics (127.0.0.1 unless the operator names
// another address); the main thread rewrites the text once a second, the HTTP thread serves it.
#pragma once

#include "engine/http/text_http_server.h"
#include "engine/runtime.h"

#include <cstdint>
#include <string>

namespace qs::game {

struct ServerFigures;

std::string MetricsText(const ServerFigures& figures);

class ServerMetrics {
public:
    static constexpr double REFRESH = 1;  // seconds of real time between rewrites of the text

    explicit ServerMetrics(Runtime& runtime) : _runtime(runtime) {}
    ~ServerMetrics();
    ServerMetrics(const ServerMetrics&) = delete;
    ServerMetrics& operator=(const ServerMetrics&) = delete;

    // False with `error` when the address or port cannot be listened on.
    bool Start(const std::string& address, std::uint16_t port, std::string& error);
    std::uint16_t port() const { return _http.port(); }

private:
    void Refresh();

    Runtime& _runtime;
    http::TextHttpServer _http;
    Runtime::HookId _hook = 0;
    bool _hooked = false;
    double _last = -1e9;
};

}  // namespace qs::game
