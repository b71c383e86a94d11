// What clients send a server: the network reader and every message the game's server registers
// (authentication, character selection, readiness, the remote calls of every networked class, the
// player's moves), from a joined player and from a newcomer that has not authenticated. Every
// packet is handled or dropped with a log line; the server never crashes.
#include "fuzz_support.h"
#include "game_peers.h"

#include <algorithm>

using namespace qs;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::GamePeers& peers = fuzz::GamePeers::Shared();
    // The first byte says who sends: odd, the joined player; even, the newcomer.
    int n = 0;
    for (const auto& packet : fuzz::GamePeers::Varied(peers.clientSent, 150, 4096)) {
        std::vector<std::uint8_t> seed(packet.size() + 1, 1);
        std::copy(packet.begin(), packet.end(), seed.begin() + 1);
        fuzz::WriteSeed("client" + std::to_string(n++), seed);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz::GamePeers::Shared().ToServer(std::span<const std::uint8_t>(data + 1, size - 1), (data[0] & 1) != 0);
    return 0;
}
