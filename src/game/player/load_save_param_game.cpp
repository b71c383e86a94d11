#include "game/player/load_save_param_game.h"

#include "engine/runtime.h"

namespace qs::game {

LoadSaveParamGame& LoadSaveParamGame::Of(Runtime& runtime) { return runtime.Static<LoadSaveParamGame>(); }

}  // namespace qs::game
