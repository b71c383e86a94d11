// (b) Messages per second and round-trip time through ENet on loopback between two processes:
// a forked echo peer answers every packet; the benchmark process measures. The peer ends when
// the benchmark disconnects, or after 120 seconds at the latest.
#include "net/core_messages.h"
#include "net/enet_transport.h"
#include "net/network_message.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace qs::net;
using Clock = std::chrono::steady_clock;

EnetSettings Loopback() {
    EnetSettings s;
    s.bindAddress = "127.0.0.1";
    return s;
}

// The echo peer: every packet goes back on its channel, until the client leaves.
[[noreturn]] void RunEcho(int reportPort) {
    // Port 0 leaves the choice of port to the system, so the real number is known only after Start
    // and has to be read back with port() before it can be reported.
    EnetServerTransport server(Loopback());
    std::string error;
    if (!server.Start(0, error)) std::_Exit(1);
    const std::uint16_t port = server.port();
    if (::write(reportPort, &port, sizeof port) != sizeof port) std::_Exit(1);
    ::close(reportPort);
    // The deadline ends the process even if no client ever connects or the parent vanishes without
    // disconnecting.
    const auto end = Clock::now() + std::chrono::seconds(120);
    std::vector<TransportEvent> events;
    bool hadClient = false;
    while (Clock::now() < end) {
        events.clear();
        server.Poll(events);
        for (auto& e : events) {
            if (e.type == TransportEvent::Type::Connected) hadClient = true;
            // The unit echoed is the packet: a batch of many messages comes back as one Data
            // event, which is why Collect counts packets.
            if (e.type == TransportEvent::Type::Data) server.Send(e.connection, e.channel, e.data);
            if (e.type == TransportEvent::Type::Disconnected && hadClient) std::_Exit(0);
        }
        server.Flush();
    }
    std::_Exit(0);
}

// Owns the forked echo process. A port of 0 means there is no usable peer, whether pipe, fork or
// the child's start failed, and the benchmarks check for it before connecting.
struct Peer {
    pid_t pid = -1;
    std::uint16_t port = 0;
    Peer() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            // RunEcho never returns, so the child can't run on into the benchmark code. It leaves
            // through _Exit, which skips the exit handlers and stdio buffers copied from the
            // parent.
            RunEcho(fds[1]);
        }
        ::close(fds[1]);
        // Blocks until the child reports its port. The parent has to close its own write end
        // first: otherwise a child that died without writing would leave this read waiting forever
        // instead of seeing end of file.
        if (::read(fds[0], &port, sizeof port) != sizeof port) port = 0;
        ::close(fds[0]);
    }
    ~Peer() {
        if (pid <= 0) return;
        int status = 0;
        // Gives the peer up to 200 × 10 ms = 2 seconds to exit by itself after the disconnect.
        for (int i = 0; i < 200 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) ::usleep(10000);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
};

// Polls until `n` data packets arrived; false after five seconds.
bool Collect(EnetClientTransport& c, std::vector<TransportEvent>& events, std::size_t n, std::size_t& got) {
    // The deadline is set anew for each call, while `got` belongs to the caller and may already
    // include echoes counted earlier.
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (got < n) {
        events.clear();
        c.Poll(events);
        for (auto& e : events) got += e.type == TransportEvent::Type::Data;
        if (Clock::now() > end) return false;
    }
    return true;
}

bool Connect(EnetClientTransport& c, std::uint16_t port) {
    std::string error;
    if (!c.Connect("127.0.0.1", port, error)) return false;
    // A successful Connect call only starts the handshake; the link is usable once polling yields
    // the Connected event.
    const auto end = Clock::now() + std::chrono::seconds(5);
    std::vector<TransportEvent> events;
    while (Clock::now() < end) {
        events.clear();
        c.Poll(events);
        for (auto& e : events)
            if (e.type == TransportEvent::Type::Connected) return true;
    }
    return false;
}

void BM_EnetRoundTrip(benchmark::State& state) {
    Peer peer;
    EnetClientTransport client(Loopback());
    if (!peer.port || !Connect(client, peer.port)) {
        state.SkipWithError("no echo peer");
        return;
    }
    NetworkWriter w;
    WriteMessage(w, RemoteCallMessage{1, 0, 3, {1, 2, 3, 4}});
    std::vector<TransportEvent> events;
    // Only one packet is in flight at a time, so an iteration lasts one full round trip.
    for (auto _ : state) {
        client.Send(Channel::Reliable, w.bytes());
        client.Flush();
        std::size_t got = 0;
        if (!Collect(client, events, 1, got)) {
            state.SkipWithError("echo lost");
            break;
        }
    }
    // The disconnect is what lets the echo peer exit. `client` is destroyed before `peer`, whose
    // destructor then waits for that exit.
    client.Disconnect();
    client.Flush();
}
BENCHMARK(BM_EnetRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_EnetMessagesPerSecond(benchmark::State& state) {
    // Batches of framed 24-byte messages, as connections batch them: one packet per 1,200 bytes.
    constexpr int MESSAGES = 10000;
    Peer peer;
    EnetClientTransport client(Loopback());
    if (!peer.port || !Connect(client, peer.port)) {
        state.SkipWithError("no echo peer");
        return;
    }
    NetworkWriter one;
    WriteMessage(one, RemoteCallMessage{1, 0, 3, {1, 2, 3, 4, 5, 6}});
    const std::size_t perPacket = 1200 / one.size();
    NetworkWriter batch;
    for (std::size_t i = 0; i < perPacket; ++i) batch.WriteRaw(one.bytes());
    // Rounds up to whole packets. If a framed message took 28 bytes, 42 would fit in a packet,
    // giving 10041 / 42 = 239 packets and 10,038 messages.
    const std::size_t packets = (MESSAGES + perPacket - 1) / perPacket;
    std::vector<TransportEvent> events;
    for (auto _ : state) {
        std::size_t got = 0;
        for (std::size_t p = 0; p < packets; ++p) {
            client.Send(Channel::Reliable, batch.bytes());
            // Sends and drains in step, at p = 31, 63 and so on. Echoes polled here must be added
            // to `got`, or Collect would wait for packets already consumed and time out.
            if (p % 32 == 31) {
                client.Flush();
                events.clear();
                client.Poll(events);
                for (auto& e : events) got += e.type == TransportEvent::Type::Data;
            }
        }
        client.Flush();
        if (!Collect(client, events, packets, got)) {
            state.SkipWithError("echo lost");
            break;
        }
    }
    // Counts the messages really sent, which rounding up can push above MESSAGES.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(packets * perPacket));
    state.counters["message_bytes"] = static_cast<double>(one.size());
    client.Disconnect();
    client.Flush();
}
// Real time is used because much of the work happens in the echo process, which this process's CPU
// time leaves out.
BENCHMARK(BM_EnetMessagesPerSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
