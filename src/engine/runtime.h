// One game process: a server, a client, or a host (both). Everything process-wide lives here and
// never in a C++ global — clock, scenes, preferences, log, templates, the per-runtime storage of
// what game classes treat as statics — so several runtimes can run side by side in one test.
#pragma once

#include "engine/clock.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/template_registry.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace qs {

class Component;
class Preferences;
class PreferenceStore;

// Where the frame loop calls the systems that lower layers and the client plug in.
enum class FrameStage : std::uint8_t {
    NetworkReceive,  // after posted actions
    InputUpdate,
    Physics,  // once per fixed step, after FixedUpdate
    NetworkSend,  // after LateUpdate
    Draw,
    EndOfFrame,  // after end-of-frame routines, before destruction
    COUNT
};

struct RuntimeOptions {
    std::string name = "runtime";  // shown in log lines
    std::string dataDir;           // preferences, saves, logs; empty: preferences stay in memory
    std::string assetsDir;         // content; empty: the source tree's assets folder
    bool consoleLog = true;        // also write log lines to stderr
    std::function<void(Log&)> configureLog;  // called before anything is logged (extra sinks)
    std::optional<std::uint64_t> randomSeed;  // empty: a seed from the system, so runtimes differ
};

class Runtime {
public:
    explicit Runtime(RuntimeOptions options = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime being stepped on this thread (set by Step and by Scope).
    static Runtime* Current();
    class Scope {
    public:
        explicit Scope(Runtime& r);
        ~Scope();

    private:
        Runtime* _previous;
    };

    // One frame of `realDelta` seconds of real time, in the fixed stage order.
    void Step(double realDelta);

    const RuntimeOptions& options() const { return _options; }
    const std::string& name() const { return _options.name; }
    const std::string& assetsDir() const { return _assetsDir; }
    Clock& clock() { return _clock; }
    const Clock& clock() const { return _clock; }
    Log& log() { return _log; }
    SceneManager& scenes() { return *_scenes; }
    RoutineScheduler& routines() { return _routines; }
    TemplateRegistry& templates() { return _templates; }
    Preferences& prefs() { return *_prefs; }
    Random& random() { return _random; }

    // Per-runtime storage for what the game calls statics: one T per runtime, made on first use.
    template <class T>
    T& Static() {
        auto it = _statics.find(std::type_index(typeid(T)));
        if (it == _statics.end())
            it = _statics.emplace(std::type_index(typeid(T)), std::make_shared<T>()).first;
        return *std::static_pointer_cast<T>(it->second);
    }

    // Thread-safe: `action` runs on the main thread at the start of the next frame.
    void Post(std::function<void()> action);

    using HookId = std::uint64_t;
    HookId AddHook(FrameStage stage, std::function<void()> hook);
    void RemoveHook(HookId id);

    // Work this runtime has handed to other threads (chunk generation, saves). A program's frames
    // never wait for it; a test steps each frame only after WaitForWorkers, so what a frame takes
    // from the workers never depends on how fast they happen to be on this machine.
    HookId AddWorkerWait(std::function<void()> waitIdle);
    void RemoveWorkerWait(HookId id);
    void WaitForWorkers();

    // Game-time delayed calls by name, owned by a component (see Component::Invoke).
    void ScheduleInvoke(Component& owner, const std::string& name, float delay, float rate, std::function<void()> call);
    void CancelInvokes(const Component& owner, const std::string* name);
    bool IsInvoking(const Component& owner, const std::string& name) const;

    // Called by Destroy.
    void RequestDestroy(GameObject& object, float delay);
    void RequestDestroy(Component& component);
    // Runs a callback of `component`, logging an exception that escapes it with the type's name.
    template <class F>
    void Guard(Component& component, const char* callback, F&& f);

    // Brings a component's lifecycle in line with its enabled flag and its object's activity
    // (Awake, OnEnable, OnDisable, joining or leaving the per-frame lists).
    void UpdateComponentState(Component& c);

private:
    friend class SceneManager;
    struct Invocation {
        Component* owner;
        std::shared_ptr<Object*> ownerLife;
        std::string name;
        double due;
        double rate;
        std::function<void()> call;
        bool cancelled = false;
    };
    struct TimedDestroy {
        Handle<GameObject> object;
        double due;
    };

    void Enlist(Component& c);
    void Delist(Component& c);
    void Compact(int list);
    void RunHooks(FrameStage stage);
    void RunStarts();
    void Dispatch(int list, void (Component::*callback)(), const char* label);
    void RunInvokes();
    void ProcessDestroys();
    void DestroyNow(GameObject& object);
    void LogException(Component& c, const char* callback, const char* what);

    RuntimeOptions _options;
    std::string _assetsDir;
    Clock _clock;
    Log _log;
    Random _random;
    RoutineScheduler _routines;
    TemplateRegistry _templates;
    std::unique_ptr<Preferences> _prefs;
    std::unique_ptr<SceneManager> _scenes;
    std::unordered_map<std::type_index, std::shared_ptr<void>> _statics;

    std::mutex _postedMutex;
    std::vector<std::function<void()>> _posted;

    struct Hook {
        HookId id;
        std::function<void()> fn;
    };
    std::vector<Hook> _hooks[static_cast<int>(FrameStage::COUNT)];
    std::vector<Hook> _workerWaits;
    HookId _nextHook = 0;

    std::vector<Component*> _lists[3];  // Update, LateUpdate, FixedUpdate; null where removed
    bool _listDirty[3] = {false, false, false};
    std::vector<Handle<Component>> _starts;
    std::vector<Invocation> _invokes;
    std::vector<GameObject*> _destroyObjects;
    std::vector<Component*> _destroyComponents;
    std::vector<TimedDestroy> _timedDestroys;
    bool _inStep = false;
};

template <class F>
void Runtime::Guard(Component& component, const char* callback, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        LogException(component, callback, e.what());
    } catch (...) {
        LogException(component, callback, "unknown exception");
    }
}

}  // namespace qs
