// The minimal networked player the programs use until the game's own player template exists:
// a replicated name, given by the server, and the join and leave notices every client shows.
#pragma once

#include "net/networked_component.h"

#include <cstdint>
#include <string>

namespace qs {
class Runtime;
}

namespace qs::game {

class HeadlessPlayer : public net::NetworkedComponent {
public:
    static constexpr const char* TEMPLATE = "Player";
    static constexpr std::uint32_t ASSET_ID = 0x51500001;
    // Registers the template unless the game registered its own player already.
    static void RegisterTemplate(Runtime& runtime);

    net::SyncField<std::string> playerName{this, ""};

    void OnStartServer() override;
    void OnStopServer() override;
    void OnStartClient() override;

    const net::RemoteCallTable* RemoteCalls() const override;
    void RpcShowMessage(std::string text);
};

}  // namespace qs::game
