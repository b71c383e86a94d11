// What a server sends its clients: the network reader and every message a joined client
// registers (spawns with every networked template's initial state, field changes, remote calls
// to all clients and to one, the world choice, scene changes, removals). A client that joined a
// hostile server handles or drops each message with a log line, and never crashes.
#include "fuzz_support.h"
#include "game_peers.h"

using namespace qs;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::GamePeers& peers = fuzz::GamePeers::Shared();
    int n = 0;
    // The largest packets are late-join answers full of chunks; the raw chunk target has those.
    for (const auto& packet : fuzz::GamePeers::Varied(peers.serverSent, 150, 16384))
        fuzz::WriteSeed("server" + std::to_string(n++), packet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::GamePeers::Shared().ToClient(std::span<const std::uint8_t>(data, size));
    return 0;
}
