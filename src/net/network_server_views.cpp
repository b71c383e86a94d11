// Who receives what, on the server: which connections hold a copy of each object (its observer
// rule), and how an object comes into a connection's view and leaves it.
#include "engine/game_object.h"
#include "net/core_messages.h"
#include "net/network_server.h"
#include "net/replicated_object.h"

#include <algorithm>
#include <functional>

namespace qs::net {

void NetworkServer::ForEachObserver(const ReplicatedObject& o, const std::function<void(NetworkConnection&)>& visit) {
    for (NetworkConnection* c : o._observers)
        if (!c->isClosing()) visit(*c);
}

bool NetworkServer::Observes(const NetworkConnection& connection, const ReplicatedObject& o) const {
    // Kept sorted: the view update asks this of every connection for every object, every frame.
    return !connection.isClosing() &&
           std::binary_search(o._observers.begin(), o._observers.end(), &connection, std::less<const NetworkConnection*>());
}

bool NetworkServer::ShouldObserve(const NetworkConnection& c, const ReplicatedObject& o, bool observes) const {
    if (c.sharesServerRuntime()) return true;  // the host's own client holds the server's objects
    if (o._hasOwner && o._ownerId == c.id()) return true;
    switch (o.observers.rule) {
    case ObserverRule::Always: return true;
    case ObserverRule::OwnerOnly: return false;
    case ObserverRule::Distance: break;
    }
    const ReplicatedObject* player = c.identity();
    if (!player) return false;
    const float reach = o.observers.distance + (observes ? o.observers.hysteresis : 0.0f);
    const glm::vec3 d = o.transform().position() - player->transform().position();
    return glm::dot(d, d) <= reach * reach;
}

void NetworkServer::Enter(NetworkConnection& c, ReplicatedObject& o) {
    o._observers.insert(std::upper_bound(o._observers.begin(), o._observers.end(), &c, std::less<NetworkConnection*>()), &c);
    SendSpawn(c, o);
    if (!c.sharesServerRuntime()) _poses.Enter(c.id(), o);
}

void NetworkServer::Leave(NetworkConnection& c, ReplicatedObject& o) {
    std::erase(o._observers, &c);
    c.Send(ObjectDestroyMessage{o._netId});
    _poses.Leave(c.id(), o);
}

void NetworkServer::UpdateObservers() {
    for (auto& [id, h] : _spawned) {
        ReplicatedObject* o = h.Get();
        if (!o || o->observers.rule == ObserverRule::Always || o->gameObject().isDestroyed()) continue;
        ForEachReady([&](NetworkConnection& c) {
            const bool observes = Observes(c, *o);
            if (ShouldObserve(c, *o, observes) == observes) return;
            if (observes)
                Leave(c, *o);
            else
                Enter(c, *o);
        });
    }
}

}  // namespace qs::net
