/*
 * Names each player on the server, logs joins and leaves, and sends a join message to the clients.
 * OnStartServer takes the next number from a counter shared by the whole runtime, sets the
 * replicated name and leaves the message to a delayed Invoke. OnStartClient logs arrivals only
 * where no server runs, because a host has already logged the join.
 */
#include "game/hosting/headless_player.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "net/network_server.h"
#include "net/replicated_object.h"

namespace qs::game {
namespace {

struct PlayerCounter {
    int joined = 0;
};

}  // namespace

void HeadlessPlayer::RegisterTemplate(Runtime& runtime) {
    if (runtime.templates().Has(TEMPLATE)) return;
    runtime.templates().Register(TEMPLATE, [](GameObject& o) {
        o.AddComponent<net::ReplicatedObject>();
        o.AddComponent<HeadlessPlayer>();
    }, ASSET_ID);
}

const net::RemoteCallTable* HeadlessPlayer::RemoteCalls() const {
    static const net::RemoteCallTable table = net::RemoteCallTable::For<HeadlessPlayer>(NetworkedComponent::RemoteCalls())
                                                  .ClientRpc("RpcShowMessage", &HeadlessPlayer::RpcShowMessage);
    return &table;
}

void HeadlessPlayer::OnStartServer() {
    // The first player becomes Player1; the counter only rises, so numbers of those who left are
    // not given out again.
    playerName = "Player" + std::to_string(++runtime().Static<PlayerCounter>().joined);
    runtime().log().Info("{} joined", playerName.get());
    // After this frame's spawn messages, so every client knows the object the call is for.
    Invoke("Announce", 0, [this] { SendRpc(&HeadlessPlayer::RpcShowMessage, playerName.get() + " joined"); });
}

void HeadlessPlayer::OnStopServer() { runtime().log().Info("{} left", playerName.get()); }

void HeadlessPlayer::OnStartClient() {
    if (!isServer()) runtime().log().Info("Player {} is here{}", playerName.get(), isLocalPlayer() ? " (this client)" : "");
}

void HeadlessPlayer::RpcShowMessage(std::string text) { runtime().log().Info("Message: {}", text); }

}  // namespace qs::game
