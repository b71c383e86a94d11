// LAN discovery answers, which anyone on the local network can send: any datagram is either
// refused or read as a server whose answer, sent again, reads the same.
#include "fuzz_support.h"
#include "net/network_discovery.h"

using namespace qs;
using namespace qs::net;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::WriteSeed("answer", discovery_wire::EncodeAnswer(-861966697720486601, "quarrystead://192.0.2.10:7777"));
    fuzz::WriteSeed("sender", discovery_wire::EncodeAnswer(42, "quarrystead://:38350"));
    fuzz::WriteSeed("request", discovery_wire::EncodeRequest());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> datagram(data, size);
    discovery_wire::IsRequest(datagram);
    const auto answer = discovery_wire::DecodeAnswer(datagram, "127.0.0.1", 47777);
    if (!answer) return 0;
    fuzz::Require(answer->port != 0, "a server on port 0");
    const auto again = discovery_wire::DecodeAnswer(discovery_wire::EncodeAnswer(answer->serverId, answer->uri), "127.0.0.1", 47777);
    fuzz::Require(again && again->uri == answer->uri && again->serverId == answer->serverId && again->port == answer->port,
                  "an answer sent again reads otherwise");
    return 0;
}
