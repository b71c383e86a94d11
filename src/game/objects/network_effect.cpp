/*
 * Schedules the effect's removal on the server and emits its burst on a client when it starts
 * there.
 */
#include "game/objects/network_effect.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "net/network_server.h"

namespace qs::game {

void NetworkEffect::OnStartServer() {
    if (lifetime > 0)
        Invoke("Remove", lifetime, [this] { net::NetworkServer::For(runtime()).Destroy(gameObject()); });
}

void NetworkEffect::OnStartClient() {
    // The position goes into a copy, leaving the configured burst unchanged.
    ParticleBurst shown = burst;
    shown.position = transform().position();
    RenderEffects::Of(runtime()).EmitBurst(shown);
}

}  // namespace qs::game
