// The names a game was started with, for the in-game menu (which copies the save's name when it
// starts), and the HUD's inventory panel while there is one. Per runtime; nothing else writes the
// names.
#pragma once

#include <string>

namespace qs {
class Runtime;
}

namespace qs::game {

class InventoryUI;

struct LoadSaveParamGame {
    std::string nameNewGame;
    std::string nameLoadSaveMap;
    InventoryUI* PlayerInventoryUI = nullptr;  // set and cleared by the HUD that owns the panel

    static LoadSaveParamGame& Of(Runtime& runtime);
};

}  // namespace qs::game
