// The game's network manager: hosting with LAN advertising in one call, the character-selection
// handshake (a connected client asks, the server creates and places its player), and the world
// choice the server hands to every joining client before it loads the game scene.
#pragma once

#include "game/startup/program_options.h"
#include "net/network_manager.h"
#include "net/network_message.h"

#include <cstdint>
#include <set>
#include <string>

namespace qs::game {

class CustomNetworkManager : public net::NetworkManager {
public:
    // Client to server, once, right after connecting.
    struct CharacterSelectionMessage {
        static constexpr net::MessageId ID = net::MessageIdOf("CharacterSelectionMessage");
        static constexpr const char* NAME = "CharacterSelectionMessage";
        std::int32_t characterIndex = 0;  // clients send 0; the server does not read it
        template <class S>
        void Fields(S& s) {
            s.Field(characterIndex);
        }
    };

    CustomNetworkManager() { autoCreatePlayer = false; }

    // Makes a copy of the manager template `templateName` in the active scene; the copy becomes
    // this runtime's network manager (an existing one stays and is answered instead).
    static CustomNetworkManager* Create(Runtime& runtime, const std::string& templateName);
    // The options' network settings on this manager and its game object's authenticator and LAN
    // discovery: the port, the address to listen on, the password.
    void UseProgramOptions(const ProgramOptions& options);
    // Clears the dedicated-server flag and starts host mode with LAN advertising.
    bool HostGame();

    void OnStartServer() override;
    void OnStopServer() override;
    void OnStartClient() override;
    void OnServerConnect(net::NetworkConnection& connection) override;
    void OnServerReady(net::NetworkConnection& connection) override;
    void OnServerDisconnect(net::NetworkConnection& connection) override;
    void OnClientConnect(net::NetworkConnection& connection) override;

    void OnCreateCharacter(net::NetworkConnection& connection, CharacterSelectionMessage& message);

private:
    void CreateCharacter(net::NetworkConnection& connection);
    // Connections that asked for their character before they had loaded the game scene.
    std::set<net::ConnectionId> _waitingForReady;
};

}  // namespace qs::game
