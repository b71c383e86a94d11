// The in-process connection between a host's server and its own client: two queues of transport
// events, no socket. Packets still go through the same framing and handlers as remote ones, so
// the host's client behaves like any other client.
#pragma once

#include "net/transport.h"

#include <vector>

namespace qs::net {

struct LocalLink {
    std::vector<TransportEvent> toServer;
    std::vector<TransportEvent> toClient;
};

}  // namespace qs::net
