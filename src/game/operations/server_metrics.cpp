#include "game/operations/server_metrics.h"

#include "game/operations/server_figures.h"

#include <fmt/format.h>

namespace qs::game {
namespace {

constexpr const char* CLOSE_REASONS[] = {"full", "displaced", "unauthenticated", "refused", "flooding", "kicked", "protocol", "left"};

class Exposition {
public:
    void Family(const char* name, const char* type, const char* help) {
        _text += fmt::format("# HELP quarrystead_{} {}\n# TYPE quarrystead_{} {}\n", name, help, name, type);
    }
    template <class V>
    void Sample(const char* name, V value, const std::string& labels = {}) {
        _text += fmt::format("quarrystead_{}{} {}\n", name, labels.empty() ? "" : "{" + labels + "}", value);
    }
    template <class V>
    void One(const char* name, const char* type, const char* help, V value) {
        Family(name, type, help);
        Sample(name, value);
    }
    std::string& text() { return _text; }

private:
    std::string _text;
};

}  // namespace

std::string MetricsText(const ServerFigures& f) {
    Exposition e;
    e.One("up", "gauge", "1 while the server serves.", f.serving ? 1 : 0);
    e.One("uptime_seconds", "gauge", "Seconds since the process started.", f.uptime);
    e.One("players", "gauge", "Players in the game.", f.players.size());
    e.One("max_players", "gauge", "Players the server lets in at once.", f.maxPlayers);
    e.One("creatures", "gauge", "Creatures the world holds.", f.creatures);
    e.One("objects", "gauge", "Networked objects spawned.", f.objects);
    e.One("chunks_loaded", "gauge", "Chunks the server holds.", f.chunksLoaded);
    e.One("chunks_modified", "gauge", "Chunks changed since they were generated.", f.chunksModified);
    e.Family("frame_seconds", "summary", "Time a server frame takes (quantiles over the last 1024 frames).");
    e.Sample("frame_seconds", f.frameMedian, "quantile=\"0.5\"");
    e.Sample("frame_seconds", f.frameP90, "quantile=\"0.9\"");
    e.Sample("frame_seconds", f.frameP99, "quantile=\"0.99\"");
    e.Sample("frame_seconds_sum", f.frameSecondsTotal);
    e.Sample("frame_seconds_count", f.frames);
    e.One("frame_longest_seconds", "gauge", "The longest frame since the start.", f.frameLongest);
    e.One("network_received_bytes_total", "counter", "Bytes of the packets clients sent.", f.bytesIn);
    e.One("network_sent_bytes_total", "counter", "Bytes handed to clients' connections.", f.bytesOut);
    e.One("connections", "gauge", "Connections of remote clients.", f.connections);
    e.One("unauthenticated_connections", "gauge", "Connections that have not authenticated yet.", f.unauthenticated);
    e.Family("connections_closed_total", "counter", "Connections closed, by why.");
    for (const char* reason : CLOSE_REASONS) {
        const auto it = f.refused.closed.find(reason);
        e.Sample("connections_closed_total", it == f.refused.closed.end() ? 0 : it->second, fmt::format("reason=\"{}\"", reason));
    }
    e.One("messages_dropped_total", "counter", "Messages dropped: truncated, unknown, unauthenticated, malformed or over the rate.",
          f.refused.messagesDropped);
    e.One("commands_dropped_total", "counter", "Remote calls refused.", f.refused.commandsDropped);
    e.One("poses_refused_total", "counter", "Moves of players refused.", f.refused.posesRefused);
    e.Family("saves_total", "counter", "Saves of the world, by how they went.");
    e.Sample("saves_total", f.saves.written, "result=\"written\"");
    e.Sample("saves_total", f.saves.failed, "result=\"failed\"");
    e.Family("save_duration_seconds", "summary", "Time from a save's snapshot to its commit, over the written saves.");
    e.Sample("save_duration_seconds_sum", f.saves.secondsTotal);
    e.Sample("save_duration_seconds_count", f.saves.written);
    e.One("last_save_duration_seconds", "gauge", "The last save's time from snapshot to commit.",
          f.saves.last ? f.saves.last->seconds : 0.0);
    e.One("last_save_chunks", "gauge", "Modified chunks in the last save.", f.saves.last ? f.saves.last->chunks : 0);
    return std::move(e.text());
}

ServerMetrics::~ServerMetrics() {
    if (_hooked) _runtime.RemoveHook(_hook);
    _http.Stop();
}

bool ServerMetrics::Start(const std::string& address, std::uint16_t port, std::string& error) {
    http::TextHttpServerSettings settings;
    settings.address = address;
    settings.port = port;
    Refresh();
    if (!_http.Start(settings, error)) return false;
    Refresh();
    _hook = _runtime.AddHook(FrameStage::EndOfFrame, [this] {
        if (_runtime.clock().realtimeSinceStartup() - _last >= REFRESH) Refresh();
    });
    _hooked = true;
    return true;
}

void ServerMetrics::Refresh() {
    _last = _runtime.clock().realtimeSinceStartup();
    _http.Publish(MetricsText(CollectServerFigures(_runtime)));
}

}  // namespace qs::game
