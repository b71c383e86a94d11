// The lobby's canvas: every panel of the main menu, the rating prompt, the quit question, the
// loading overlay, the notice of why the last game ended, the version label and the character
// carousel's controls, wired to the MainMenu and CharacterSelect actions.
#pragma once

#include "engine/object.h"

#include <glm/vec3.hpp>

namespace qs {
class GameObject;
class Scene;
}  // namespace qs

namespace qs::game {

class BackdropCamera;
struct LobbySceneSettings;

// What the backdrop made that the canvas drives; empty without a backdrop.
struct LobbyRefs {
    Handle<BackdropCamera> camera;
    Handle<GameObject> turntable;
    Handle<GameObject> stage;   // what the turntable turns on; its front (local +z) faces the sea
    float carouselRadius = 0;   // metres from the axis to the models
};

void BuildLobbyCanvas(Scene& scene, const LobbySceneSettings& settings, const LobbyRefs& refs);

// Templates the lobby instantiates: one entry of the server list, one language flag.
inline constexpr const char* SERVER_LIST_ENTRY = "ServerListEntry";
inline constexpr const char* LANGUAGE_FLAG = "LanguageFlag";

}  // namespace qs::game
