// The respawn menu's content: a free respawn while the player has free respawns left (with
// their count), an advertisement-backed respawn otherwise.
#pragma once

#include "engine/component.h"
#include "engine/object.h"

namespace qs {
class GameObject;
}
namespace qs::ui {
class Text;
}

namespace qs::game {

class IngameMenu;

class DeathScreen : public Component {
public:
    Handle<ui::Text> _freeSpawnText;
    Handle<IngameMenu> _ingameMenu;
    Handle<GameObject> _adsRespawnButton;
    Handle<GameObject> _freeRespawnButton;

    // Each time the menu is shown: the button the count allows, and the count.
    void OnEnable() override;
    void FreeRespawnPlayer();
    void RespawnPlayer();
};

}  // namespace qs::game
