// The start-up driver of a scene: on its first frame it becomes the running driver, reports
// scene loads, and then runs the main loading list (create the network manager, host a game)
// one step per end of frame.
#pragma once

#include "engine/component.h"
#include "engine/event.h"
#include "game/startup/loading.h"

#include <functional>
#include <memory>
#include <string>

namespace qs::game {

class GameMain : public Component {
public:
    // The running driver of the current runtime, or null.
    static GameMain* Instance();

    void Start() override;
    void OnDestroy() override;

    // Configured on the scene object. The two steps of the main loading list; the hosting code
    // sets them (create the network manager from `_networkManager`, then host a game).
    std::string _networkManager;
    std::function<void(GameMain&)> createNetworkManager;
    std::function<void(GameMain&)> hostGame;

    std::unique_ptr<LoadingInTurn> MainLoading;

private:
    Routine StartUp();
    SubscriptionId _sceneLoaded = 0;
};

}  // namespace qs::game
