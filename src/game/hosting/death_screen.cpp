#include "game/hosting/death_screen.h"

#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/runtime.h"
#include "engine/ui/text.h"
#include "game/frontend/free_respawnes_controller.h"
#include "game/hosting/ingame_menu.h"

namespace qs::game {

void DeathScreen::OnEnable() {
    Runtime& r = runtime();
    const std::int32_t n = FreeRespawnesController::GetFreeSpawns(r.prefs());
    if (GameObject* ads = _adsRespawnButton.Get()) ads->SetActive(n <= 0);
    if (GameObject* free = _freeRespawnButton.Get()) free->SetActive(n > 0);
    if (ui::Text* text = _freeSpawnText.Get()) text->text = Localization::Of(r).Format("free_respawn", n);
}

void DeathScreen::FreeRespawnPlayer() {
    if (IngameMenu* menu = _ingameMenu.Get()) menu->FreeRespawnPlayer();
    FreeRespawnesController::ConsumeFreeSpawn(runtime().prefs());
}

void DeathScreen::RespawnPlayer() {
    if (IngameMenu* menu = _ingameMenu.Get()) menu->RespawnPlayer();
}

}  // namespace qs::game
