// A dedicated server of the real game and one client that has joined it with a player, over the
// in-memory network, made once per fuzzing process. The network fuzz targets send each input as a
// packet from one side to the other, through the transport, so it meets the receiver's whole
// path (polling, budgets, the reader, every handler); every packet either side sent while the
// client joined and played a scripted minute is kept, as the seeds of their corpora.
#pragma once

#include "engine/runtime.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qs::net {
class MemoryNetwork;
class NetworkConnection;
}  // namespace qs::net

namespace qs::fuzz {

class GamePeers {
public:
    GamePeers();
    ~GamePeers();
    // The one pair of a fuzz process, made at its first use and kept for every input.
    static GamePeers& Shared() {
        static GamePeers peers;
        return peers;
    }

    Runtime& server() { return *_server; }
    Runtime& client() { return *_client; }
    // One packet sent by the joined client (or, with `authenticated` false, by a newcomer that
    // has not authenticated), and the frame in which the server receives it.
    void ToServer(std::span<const std::uint8_t> packet, bool authenticated);
    // One packet sent by the server to the joined client, and the frame in which it arrives.
    void ToClient(std::span<const std::uint8_t> packet);
    // One frame of both runtimes.
    void Step();

    // Packets sent while joining and playing (client to server, server to client).
    std::vector<std::vector<std::uint8_t>> clientSent, serverSent;
    // A few packets of each kind (by the message ids and first body bytes they hold), at most
    // `cap` and none over `maxBytes`: seeds that cover every message without a thousand moves.
    static std::vector<std::vector<std::uint8_t>> Varied(const std::vector<std::vector<std::uint8_t>>& packets,
                                                         std::size_t cap, std::size_t maxBytes);

private:
    void Join();
    net::NetworkConnection* JoinedOnServer();
    net::NetworkConnection* Newcomer();

    std::shared_ptr<net::MemoryNetwork> _network;
    std::shared_ptr<struct RecordingProvider> _recording;
    std::unique_ptr<Runtime> _server, _client;
    std::vector<std::unique_ptr<struct RawClient>> _newcomers;
};

}  // namespace qs::fuzz
