// The "Lobby" scene of a window: the main menu with every panel (lobby_panels.cpp) over a
// backdrop of the island, which a camera drifts round, and the character carousel standing on
// its shore. A process without a window keeps the plain lobby the programs register.
#pragma once

#include <functional>
#include <string>

namespace qs {
class Runtime;
class Scene;
}  // namespace qs

namespace qs::game {

class CustomNetworkManager;

struct LobbySceneSettings {
    bool backdrop = true;        // the island and the drifting camera; off: the menu over the sky
    int viewDistance = 8;        // chunks of the backdrop island grown round the camera's centre
    float timeOfDay = 16.5f;     // hours: a low sun paints the island
    // Whether the lobby starts a dedicated server when server.config asks for one. A program
    // that has read the file and decided already (it runs headless as a server then) says no.
    bool obeyServerMode = true;
    // The program's network settings on the manager the lobby makes, and the password the
    // password fields start with.
    std::function<void(CustomNetworkManager&)> configureManager;
    std::string password;
};

void RegisterLobbyScene(Runtime& runtime, const LobbySceneSettings& settings);
// The scene's builder, for tests that build the lobby themselves.
void BuildLobbyScene(Scene& scene, const LobbySceneSettings& settings);

}  // namespace qs::game
