#include "game/frontend/rate_us_panel.h"

#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/preferences.h"
#include "engine/runtime.h"
#include "engine/ui/text.h"
#include "game/frontend/free_respawnes_controller.h"

namespace qs::game {

void RateUsPanel::ShowRateUs() {
    Preferences& prefs = runtime().prefs();
    const std::int32_t count = prefs.GetInt(OPEN_COUNT_KEY, 0) + 1;
    prefs.SetInt(OPEN_COUNT_KEY, count);
    if (count < 2 || prefs.GetInt(RATED_KEY, 0) == 1) return;
    if (ui::Text* text = _description.Get()) text->text = Localization::Of(runtime()).Format("rate_description", ADD_COUNT);
    gameObject().SetActive(true);
}

void RateUsPanel::RateApp() {
    Runtime& r = runtime();
    // The store page is a setting of the deployment; without one, the link is logged as missing.
    AppInfo::OpenStoreLink(r, linkOpener);
    FreeRespawnesController::AddFreeSpawns(r.prefs(), ADD_COUNT);
    r.prefs().SetInt(RATED_KEY, 1);
    gameObject().SetActive(false);
}

void RateUsPanel::Later() { gameObject().SetActive(false); }

}  // namespace qs::game
