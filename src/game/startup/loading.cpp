/*
 * Runs loading steps either in turn, from a routine on the GameMain driver, or all within one
 * call. Both list types are themselves steps, so lists can be nested, and progress is learnt by
 * polling IsLoaded.
 */
#include "game/startup/loading.h"

#include "engine/runtime.h"
#include "game/startup/game_main.h"
#include "game/startup/pool.h"

namespace qs::game {
namespace {

bool AlwaysLoaded() { return true; }

}  // namespace

Initializer::Initializer(std::function<void()> action) : Initializer(std::move(action), AlwaysLoaded) {}

// An empty predicate is replaced here, since IsLoaded calls it without a test and an empty
// std::function would throw.
Initializer::Initializer(std::function<void()> action, std::function<bool()> isLoad)
    : initializedAction(std::move(action)), isLoadAction(isLoad ? std::move(isLoad) : AlwaysLoaded) {}

void LoadingList::AddStep(std::function<void()> action) {
    loadings.push_back(std::make_unique<Initializer>(std::move(action)));
}

void LoadingList::AddStep(std::function<void()> action, std::function<bool()> predicate) {
    loadings.push_back(std::make_unique<Initializer>(std::move(action), std::move(predicate)));
}

// Null steps are dropped, so the walks over the list can dereference each entry added this way.
void LoadingList::AddStep(std::unique_ptr<ILoading> step) {
    if (step) loadings.push_back(std::move(step));
}

void LoadingInTurn::Load() {
    GameMain* driver = GameMain::Instance();
    if (!driver) {
        if (Runtime* r = Runtime::Current())
            r->log().Error("LoadingInTurn needs a running GameMain; the list is not loaded");
        return;
    }
    driver->StartCoroutine(LoadInTurn());
}

Routine LoadingInTurn::LoadInTurn() {
    // By index, so a step added while the list runs is run too instead of breaking the walk.
    for (std::size_t i = 0; i < loadings.size(); ++i) {
        co_await Pool::WaitForEndOfFrame();
        // A step that is loaded at once costs no extra wait: two such steps take two frame ends,
        // one before each.
        loadings[i]->Load();
        while (!loadings[i]->IsLoaded()) co_await Pool::WaitForEndOfFrame();
    }
    _isLoaded = true;
}

void LoadingAsync::Load() {
    for (std::size_t i = 0; i < loadings.size(); ++i) loadings[i]->Load();
}

// Asks the steps afresh on each call and keeps no flag; an empty list counts as loaded.
bool LoadingAsync::IsLoaded() const {
    for (const auto& step : loadings)
        if (!step->IsLoaded()) return false;
    return true;
}

}  // namespace qs::game
