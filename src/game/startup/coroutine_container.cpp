#include "game/startup/coroutine_container.h"

#include "engine/game_object.h"
#include "engine/runtime.h"
#include "game/startup/current_runtime.h"
#include "game/startup/yielders.h"

#include <cassert>

namespace qs::game {
namespace {

struct CoroutineContainerStatics {
    Handle<CoroutineContainer> _instance;
};

}  // namespace

CoroutineContainer& CoroutineContainer::Of(Runtime& runtime) {
    auto& statics = runtime.Static<CoroutineContainerStatics>();
    // A handle may still lead to a component already marked destroyed, so both are tested before
    // the runner is reused.
    if (CoroutineContainer* c = statics._instance.Get(); c && !c->isDestroyed()) return *c;
    GameObject& o = runtime.scenes().Active().CreateObject("CoroutineContainer");
    auto& runner = o.AddComponent<CoroutineContainer>();
    runtime.scenes().DontDestroyOnLoad(o);
    statics._instance = &runner;
    return runner;
}

RoutineHandle CoroutineContainer::Start(Routine routine) {
    return Of(CurrentRuntime()).StartCoroutine(std::move(routine));
}

void CoroutineContainer::Stop(const RoutineHandle& handle) { Of(CurrentRuntime()).StopCoroutine(handle); }

// The action is held by value in the coroutine frame, so it outlives the caller during the wait.
Routine CoroutineContainer::Delayed(Runtime& runtime, float seconds, std::function<void()> action) {
    co_await Yielders::Of(runtime).SecondsRealtime(seconds);
    action();
}

RoutineHandle CoroutineContainer::DelayAction(float seconds, std::function<void()> action) {
    Runtime& r = CurrentRuntime();
    return Of(r).StartCoroutine(Delayed(r, seconds, std::move(action)));
}

RoutineHandle CoroutineContainer::DelayAction(float seconds, std::function<void()> action, Component* component) {
    // Without a component there is no owner to ask for a log, so the current runtime's is used;
    // with no current runtime either, the request is dropped silently.
    if (!component || !component->isActiveAndEnabled()) {
        if (Runtime* r = component ? &component->runtime() : Runtime::Current())
            r->log().Info("DelayAction: a routine was requested on a destroyed or inactive component; nothing happens");
        return {};
    }
    return component->StartCoroutine(Delayed(component->runtime(), seconds, std::move(action)));
}

}  // namespace qs::game
