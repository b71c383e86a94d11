// One raw ENet peer of the load tool: it frames messages the way the game does (u16 id, u32
// length, body), and can go through a client's join (hello, password, character, ready) by hand,
// echoing the server's own hello, so it speaks to a server of any build whose spawn message still
// starts with net id and "local".
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct _ENetHost;
struct _ENetPeer;

namespace qs::flood {

// True when `ip` is a dotted IPv4 address in 127.0.0.0/8; the tool talks to nothing else.
bool IsLoopback(const std::string& ip);

struct Frame {
    std::uint16_t id = 0;
    std::span<const std::uint8_t> body;
};

class FloodPeer {
public:
    // Binds to `localIp` (a loopback address), no connection yet.
    explicit FloodPeer(const std::string& localIp);
    ~FloodPeer();
    FloodPeer(const FloodPeer&) = delete;
    FloodPeer& operator=(const FloodPeer&) = delete;

    bool ok() const { return _host != nullptr; }
    // Sends ENet's connect; false when no socket or peer slot.
    bool Connect(const std::string& serverIp, std::uint16_t port);
    // Puts what is queued on the wire without reading anything: a handshake left like this is
    // never finished by this peer.
    void Flush();
    // Reads everything that arrived; every received frame goes to `onFrame`.
    void Service(const std::function<void(const Frame&)>& onFrame = {});
    // Says goodbye at once, so the server frees the player without waiting for a timeout.
    void Leave();

    // One packet holding the framed messages appended so far with Append.
    void Append(std::uint16_t id, std::span<const std::uint8_t> body);
    void SendAppended(int channel);
    void SendOne(std::uint16_t id, std::span<const std::uint8_t> body, int channel);

    bool connected() const { return _connected; }
    bool disconnected() const { return _disconnected; }

    // The join of a real client with `password`, serviced until the server hands over this
    // connection's player or `seconds` pass. Fills playerNetId on success.
    bool Join(const std::string& password, double seconds);
    // Services until the server's hello has come and been echoed back (any frame Service reads
    // does that), or `seconds` pass.
    bool WaitHello(double seconds);
    bool helloAnswered = false;
    std::uint32_t playerNetId = 0;
    bool authAccepted = false, authRefused = false;
    int authAnswers = 0;

private:
    void Watch(const Frame& f);
    _ENetHost* _host = nullptr;
    _ENetPeer* _peer = nullptr;
    bool _connected = false, _disconnected = false;
    std::vector<std::uint8_t> _batch;
};

// Seconds since an arbitrary start, monotonic.
double Now();

}  // namespace qs::flood
