/*
 * Registers a scene's driver, then builds and starts a two-step loading list. The instance has to
 * be set before MainLoading is loaded, because LoadingInTurn finds the driver for its routine
 * through Instance.
 */
#include "game/startup/game_main.h"

#include "engine/runtime.h"
#include "game/startup/pool.h"

namespace qs::game {
namespace {

struct GameMainStatics {
    Handle<GameMain> instance;
};

}  // namespace

GameMain* GameMain::Instance() {
    Runtime* r = Runtime::Current();
    return r ? r->Static<GameMainStatics>().instance.Get() : nullptr;
}

void GameMain::Start() { StartCoroutine(StartUp()); }

Routine GameMain::StartUp() {
    runtime().Static<GameMainStatics>().instance = this;
    Log* log = &runtime().log();
    _sceneLoaded = runtime().scenes().sceneLoaded.Subscribe(
        [log](Scene& scene) { log->Error("Scene loaded: {}", scene.name()); });
    co_await Pool::WaitForEndOfFrame();
    MainLoading = std::make_unique<LoadingInTurn>();
    // The callback is tested when the step runs, so it can still be set after the list is built;
    // an empty one makes the step do nothing.
    MainLoading->AddStep([this] {
        if (createNetworkManager) createNetworkManager(*this);
    });
    MainLoading->AddStep([this] {
        if (hostGame) hostGame(*this);
    });
    MainLoading->Load();
}

void GameMain::OnDestroy() {
    if (_sceneLoaded) runtime().scenes().sceneLoaded.Unsubscribe(_sceneLoaded);
    auto& statics = runtime().Static<GameMainStatics>();
    // A later driver may have taken the slot, and its registration must survive this one's end.
    if (statics.instance.Get() == this) statics.instance.Reset();
}

}  // namespace qs::game
