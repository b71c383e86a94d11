/*
 * Gives a client the world its server announced, but only when that server runs in another
 * process.
 */
#include "game/world/world_choice_message.h"

#include "engine/runtime.h"
#include "net/network_client.h"
#include "net/network_server.h"

namespace qs::game {

JoinedWorldChoice& JoinedWorldChoice::Of(Runtime& runtime) {
    return runtime.Static<JoinedWorldChoice>();
}

const WorldChoiceMessage* JoinedWorldChoice::ForPureClient(Runtime& runtime) {
    const net::NetworkClient& client = net::NetworkClient::For(runtime);
    // A host has chosen its own world, so it gets null, as does an inactive client.
    if (!client.active() || client.sharesServerRuntime() || net::NetworkServer::For(runtime).active()) return nullptr;
    const auto& received = Of(runtime).received;
    return received ? &*received : nullptr;
}

}  // namespace qs::game
