/*
 * Tests whether the runtime's server is active and logs a warning naming the calling function when
 * it is not.
 */
#include "net/server_guard.h"

#include "engine/runtime.h"
#include "net/network_server.h"

namespace qs::net {

bool CheckServerActive(Runtime& runtime, const char* signature) {
    if (NetworkServer::For(runtime).active()) return true;
    runtime.log().Warning(std::string("[Server] function '") + signature + "' called when server was not active");
    return false;
}

}  // namespace qs::net
