// Steps of a loading sequence: `ILoading` is one step, `Initializer` a step made of two
// callables, and `LoadingList` an ordered list of steps that `LoadingInTurn` runs one after
// another (one step per end of frame) and `LoadingAsync` starts all at once.
#pragma once

#include "engine/routine.h"

#include <functional>
#include <memory>
#include <vector>

namespace qs::game {

class ILoading {
public:
    virtual ~ILoading() = default;
    virtual void Load() = 0;
    virtual bool IsLoaded() const = 0;
};

class Initializer : public ILoading {
public:
    // The predicate answers true at once.
    explicit Initializer(std::function<void()> initializedAction);
    Initializer(std::function<void()> initializedAction, std::function<bool()> isLoadAction);
    void Load() override {
        if (initializedAction) initializedAction();
    }
    bool IsLoaded() const override { return isLoadAction(); }

    const std::function<void()> initializedAction;
    const std::function<bool()> isLoadAction;
};

class LoadingList {
public:
    LoadingList() = default;
    virtual ~LoadingList() = default;
    void AddStep(std::function<void()> action);
    void AddStep(std::function<void()> action, std::function<bool()> predicate);
    void AddStep(std::unique_ptr<ILoading> step);

    std::vector<std::unique_ptr<ILoading>> loadings;
};

// Runs its routine on the running start-up driver (`GameMain::Instance`), so one must exist.
// The list must outlive the routine; the driver keeps its own list as a member for that reason.
class LoadingInTurn : public LoadingList, public ILoading {
public:
    void Load() override;
    bool IsLoaded() const override { return _isLoaded; }

private:
    Routine LoadInTurn();
    bool _isLoaded = false;
};

class LoadingAsync : public LoadingList, public ILoading {
public:
    void Load() override;
    bool IsLoaded() const override;
};

}  // namespace qs::game
