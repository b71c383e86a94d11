// The in-process transport between a host's server and its own client: two queues of transport
// events, no socket. Packets still go through the same framing and handlers as remote ones, so
// the host's client is served like any other client. The link carries one connection; once it
// has closed, a new host client needs a new pair.
#pragma once

#include "net/transport.h"

#include <memory>

namespace qs::net {

struct LocalTransportPair {
    std::unique_ptr<ServerTransport> server;  // reports its one connection as LOCAL_CONNECTION
    std::unique_ptr<ClientTransport> client;  // connects to `server` whatever host and port it is given
};

LocalTransportPair MakeLocalTransportPair();

}  // namespace qs::net
