/*
 * Makes its object persistent first, then initialises the listed services in order, passing over
 * handles that no longer resolve.
 */
#include "game/startup/dont_destroy_on_load.h"

#include "engine/game_object.h"
#include "engine/runtime.h"

namespace qs::game {

void DontDestroyOnLoad::Start() {
    runtime().scenes().DontDestroyOnLoad(gameObject());
    for (auto& item : initializableItems)
        if (Initializable* service = item.Get()) service->Init();
}

}  // namespace qs::game
