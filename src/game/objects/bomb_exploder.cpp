#include "game/objects/bomb_exploder.h"

#include "net/remote_call_table.h"

namespace qs::game {

const net::RemoteCallTable* BombExploder::RemoteCalls() const {
    static const net::RemoteCallTable table = net::RemoteCallTable::For<BombExploder>(NetworkedComponent::RemoteCalls())
                                                  .ClientRpc("RpcExplode", &BombExploder::RpcExplode);
    return &table;
}

void BombExploder::Explode() {}
void BombExploder::OnStartServer() {}
void BombExploder::OnCollisionEnter(const Collision&) {}
void BombExploder::RpcExplode(glm::vec3) {}

}  // namespace qs::game
