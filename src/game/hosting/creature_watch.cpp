#include "game/hosting/creature_watch.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/creatures/network_mob.h"
#include "net/network_client.h"
#include "net/replicated_object.h"

namespace qs::game {

void CreatureWatch::Awake() {
    net::NetworkClient& client = net::NetworkClient::For(runtime());
    Log& log = runtime().log();
    _spawned = client.onSpawned.Subscribe([&log](net::ReplicatedObject& o) {
        if (auto* mob = o.GetComponent<NetworkMob>()) log.Info("Creature {} came into view (net id {})", mob->screenName, o.netId());
    });
    _unspawned = client.onUnspawned.Subscribe([&log](net::ReplicatedObject& o) {
        if (auto* mob = o.GetComponent<NetworkMob>()) log.Info("Creature {} left the view (net id {})", mob->screenName, o.netId());
    });
    _subscribed = true;
}

void CreatureWatch::OnDestroy() {
    if (!_subscribed) return;
    net::NetworkClient& client = net::NetworkClient::For(runtime());
    client.onSpawned.Unsubscribe(_spawned);
    client.onUnspawned.Unsubscribe(_unspawned);
    _subscribed = false;
}

}  // namespace qs::game
