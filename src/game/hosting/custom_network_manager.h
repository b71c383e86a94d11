// The game's network manager: hosting with LAN advertising in one call, the character-selection
// handshake (a connected client asks, the server creates and places its player), and the world
// choice the server hands to every joining client before it loads the game scene.
#pragma once

#include "game/startup/program_options.h"
#include "net/network_manager.h"
#include "net/network_message.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace qs::game {

class CustomNetworkManager : public net::NetworkManager {
public:
    // Client to server, once, right after connecting.
    struct CharacterSelectionMessage {
        static constexpr net::MessageId ID = net::MessageIdOf("CharacterSelectionMessage");
        static constexpr const char* NAME = "CharacterSelectionMessage";
        std::int32_t characterIndex = 0;  // the model chosen in the lobby's carousel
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
    void OnClientDisconnect() override;
    void Awake() override;
    void OnDestroy() override;

    void OnCreateCharacter(net::NetworkConnection& connection, CharacterSelectionMessage& message);

    // Client: this client's connection got through to a server since it last started (a server
    // that turned it away with a reason, before or after the hello, was reached too).
    bool reachedServer() const;
    // The model a connection chose, in range of the characters the game has (0 otherwise).
    std::int32_t CharacterOf(net::ConnectionId connection) const;

private:
    void CreateCharacter(net::NetworkConnection& connection);
    // Tells the lobby this client returns to why its game ended or never began.
    void PostEnding();
    // Connections that asked for their character before they had loaded the game scene.
    std::set<net::ConnectionId> _waitingForReady;
    std::map<net::ConnectionId, std::int32_t> _characters;  // chosen models, by connection
    bool _reachedServer = false;  // this client's connection got through to a server
    bool _admitted = false;       // ... and the server let it in
    std::uint64_t _reachedSub = 0;
};

}  // namespace qs::game
