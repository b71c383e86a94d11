// The character model a player chose in the lobby's carousel, the same on every copy of the
// player: the server takes the index the client sent (which it checks against the characters
// the game has) and every copy dresses the body in that model.
#pragma once

#include "net/net_types.h"
#include "net/networked_component.h"
#include "net/sync_field.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qs {
class BoxModel;
}

namespace qs::game {

class NetworkCharacterModel : public net::NetworkedComponent {
public:
    // The models in carousel order; the template sets them (player.json "characters").
    std::vector<std::shared_ptr<const BoxModel>> characters;

    net::SyncField<std::int32_t> characterIndex{this, 0, &NetworkCharacterModel::OnCharacterChanged};

    // Server: the index `connection` asked for; one the game has no model for is logged and the
    // first model is used instead.
    void ServerChoose(std::int32_t index, net::ConnectionId connection);

    void Start() override { Dress(); }
    void OnCharacterChanged(std::int32_t previous, std::int32_t current);

private:
    // The body's renderer wears the chosen model; its bones keep what hangs on them.
    void Dress();
};

}  // namespace qs::game
