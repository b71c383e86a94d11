#include "engine/runtime.h"

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/preferences.h"

#include <algorithm>
#include <filesystem>

namespace qs {
namespace {

// One value per thread, so runtimes stepped on different threads do not replace each other here.
thread_local Runtime* t_current = nullptr;

constexpr int UPDATE_LIST = 0, LATE_LIST = 1, FIXED_LIST = 2;
constexpr std::uint8_t LIST_BITS[3] = {1, 2, 4};  // Component::UPDATE, LATE_UPDATE, FIXED_UPDATE

// QS_ASSETS_DIR when set; else an installed tree's (<prefix>/share/quarrystead/assets beside
// <prefix>/bin, wherever the prefix is); else the source tree's, for a program run from its
// build folder.
std::string DefaultAssetsDir() {
    if (const char* env = std::getenv("QS_ASSETS_DIR"); env && *env) return env;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path installed = exe.parent_path().parent_path() / "share" / "quarrystead" / "assets";
        if (std::filesystem::is_directory(installed, ec)) return installed.string();
    }
    return std::string(QS_SOURCE_DIR) + "/assets";
}

}  // namespace

Runtime* Runtime::Current() { return t_current; }

// Remembers the previous runtime so that scopes can nest; they must end in reverse order of
// creation.
Runtime::Scope::Scope(Runtime& r) : _previous(t_current) { t_current = &r; }
Runtime::Scope::~Scope() { t_current = _previous; }

// Members initialise in declaration order: _options comes first because the others read it after
// the parameter has been moved from, and _clock and _log precede the scheduler that refers to
// them.
Runtime::Runtime(RuntimeOptions options)
    : _options(std::move(options)),
      _assetsDir(_options.assetsDir.empty() ? DefaultAssetsDir() : _options.assetsDir),
      _log(_options.name, _options.consoleLog),
      _random(_options.randomSeed ? *_options.randomSeed : Random::EntropySeed()),
      _routines(_clock, _log) {
    if (_options.configureLog) _options.configureLog(_log);
    std::unique_ptr<PreferenceStore> store;
    if (!_options.dataDir.empty())
        store = std::make_unique<SqlitePreferenceStore>(
            (std::filesystem::path(_options.dataDir) / "prefs.sqlite").string(), _log);
    else
        store = std::make_unique<MemoryPreferenceStore>();
    _prefs = std::make_unique<Preferences>(std::move(store));
    _scenes = std::make_unique<SceneManager>(*this);
}

Runtime::~Runtime() {
    // Lets OnDestroy code that calls Current() find this runtime even outside Step.
    Scope scope(*this);
    // Scenes first: their OnDestroy calls may still use every service of the runtime.
    _scenes->Shutdown();
    _scenes.reset();
    _invokes.clear();
    _statics.clear();
}

void Runtime::Post(std::function<void()> action) {
    std::lock_guard lock(_postedMutex);
    _posted.push_back(std::move(action));
}

Runtime::HookId Runtime::AddHook(FrameStage stage, std::function<void()> hook) {
    // Ids start at 1, so 0 can stand for no hook, and are unique across stages, which is why
    // RemoveHook needs no stage.
    HookId id = ++_nextHook;
    _hooks[static_cast<int>(stage)].push_back({id, std::move(hook)});
    return id;
}

void Runtime::RemoveHook(HookId id) {
    for (auto& list : _hooks)
        for (auto& h : list)
            if (h.id == id) h.fn = nullptr;  // erased lazily: the list may be running
}

Runtime::HookId Runtime::AddWorkerWait(std::function<void()> waitIdle) {
    HookId id = ++_nextHook;
    _workerWaits.push_back({id, std::move(waitIdle)});
    return id;
}

void Runtime::RemoveWorkerWait(HookId id) {
    std::erase_if(_workerWaits, [id](const Hook& h) { return h.id == id; });
}

void Runtime::WaitForWorkers() {
    for (const Hook& h : _workerWaits) h.fn();
}

void Runtime::RunHooks(FrameStage stage) {
    auto& list = _hooks[static_cast<int>(stage)];
    // Indexing survives reallocation when a hook adds another, and rereading the size runs a hook
    // added to this stage in the same pass.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].fn) continue;
        auto fn = list[i].fn;  // a hook may remove itself or add others
        try {
            fn();
        } catch (const std::exception& e) {
            _log.Error("Exception in a frame hook: {}", e.what());
        }
    }
    std::erase_if(list, [](const Hook& h) { return !h.fn; });
}

void Runtime::Step(double realDelta) {
    Scope scope(*this);
    _inStep = true;
    _clock.BeginFrame(realDelta);

    std::vector<std::function<void()>> posted;
    {
        // Only the swap holds the lock, so actions can call Post without deadlock; what they post
        // runs next frame.
        std::lock_guard lock(_postedMutex);
        posted.swap(_posted);
    }
    for (auto& action : posted) {
        try {
            action();
        } catch (const std::exception& e) {
            _log.Error("Exception in a posted action: {}", e.what());
        }
    }

    RunHooks(FrameStage::NetworkReceive);
    RunHooks(FrameStage::InputUpdate);
    // Runs zero or more times per frame. Components whose Start is still queued are skipped by
    // Dispatch, so FixedUpdate does not precede Start.
    while (_clock.NextFixedStep()) {
        Dispatch(FIXED_LIST, &Component::FixedUpdate, "FixedUpdate");
        RunHooks(FrameStage::Physics);
        _routines.ResumeFixedStep();
    }
    RunStarts();
    Dispatch(UPDATE_LIST, &Component::Update, "Update");
    _routines.ResumeFrameWaits();
    RunInvokes();
    // The index advances only past entries that stay, because an erase moves the next entry into
    // the current position.
    for (std::size_t i = 0; i < _timedDestroys.size();) {
        if (!_timedDestroys[i].object) {
            _timedDestroys.erase(_timedDestroys.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (_clock.time() + 1e-6 >= _timedDestroys[i].due) {
            GameObject* o = _timedDestroys[i].object.Get();
            _timedDestroys.erase(_timedDestroys.begin() + static_cast<std::ptrdiff_t>(i));
            RequestDestroy(*o, 0);
        } else {
            ++i;
        }
    }
    Dispatch(LATE_LIST, &Component::LateUpdate, "LateUpdate");
    RunHooks(FrameStage::NetworkSend);
    RunHooks(FrameStage::Draw);
    _routines.ResumeEndOfFrame();
    RunHooks(FrameStage::EndOfFrame);
    ProcessDestroys();
    _scenes->PerformPendingLoad();
    _clock.EndFrame();
    _inStep = false;
}

void Runtime::UpdateComponentState(Component& c) {
    GameObject& o = *c._gameObject;
    const bool objectActive = o.activeInHierarchy() && !o._destroyRequested;
    // Awake runs once, and only when the object is active, even if the component itself is
    // disabled.
    if (!c._awoken && objectActive && !c._destroyRequested) {
        c._awoken = true;
        Guard(c, "Awake", [&] { c.Awake(); });
    }
    // Computed after Awake so that a component which clears its enabled flag there does not go on
    // to OnEnable.
    const bool shouldBeActive = c._enabled && objectActive && !c._destroyRequested && c._awoken;
    if (shouldBeActive && !c._active) {
        // Set before the callback, so a nested call from OnEnable sees the new state and can
        // switch the component off again.
        c._active = true;
        Enlist(c);
        Guard(c, "OnEnable", [&] { c.OnEnable(); });
    } else if (!shouldBeActive && c._active) {
        c._active = false;
        Delist(c);
        _routines.StopOwnedBy(&c);
        Guard(c, "OnDisable", [&] { c.OnDisable(); });
    }
}

void Runtime::Enlist(Component& c) {
    for (int i = 0; i < 3; ++i) {
        // A slot of -1 means not in that list; the check prevents a second entry.
        if (!(c._callbacks & LIST_BITS[i]) || c._slots[i] >= 0) continue;
        c._slots[i] = static_cast<int>(_lists[i].size());
        _lists[i].push_back(&c);
    }
    // _started is not reset on disabling, so enabling again does not repeat Start.
    if (!c._started && !c._startQueued) {
        c._startQueued = true;
        _starts.emplace_back(&c);
    }
}

void Runtime::Delist(Component& c) {
    for (int i = 0; i < 3; ++i) {
        if (c._slots[i] < 0) continue;
        // The entry is nulled, not erased, because Dispatch may be walking the list and other
        // components' slots must stay valid.
        _lists[i][static_cast<std::size_t>(c._slots[i])] = nullptr;
        c._slots[i] = -1;
        _listDirty[i] = true;
    }
}

void Runtime::Compact(int list) {
    if (!_listDirty[list]) return;
    auto& v = _lists[list];
    // Moves survivors down in order and renumbers their slots: [A, null, B] becomes [A, B], with
    // B's slot going from 2 to 1.
    std::size_t w = 0;
    for (std::size_t r = 0; r < v.size(); ++r) {
        if (!v[r]) continue;
        v[r]->_slots[list] = static_cast<int>(w);
        v[w++] = v[r];
    }
    v.resize(w);
    _listDirty[list] = false;
}

void Runtime::RunStarts() {
    // Components enabled by a Start call are started in the same frame too.
    for (int round = 0; round < 16 && !_starts.empty(); ++round) {
        auto starts = std::move(_starts);
        _starts.clear();
        for (auto& h : starts) {
            Component* c = h.Get();
            if (!c) continue;
            // Cleared before the activity check, so a component disabled before its Start can be
            // queued again by Enlist.
            c->_startQueued = false;
            if (!c->_active || c->_started) continue;
            // Set before the call, so a component whose Start throws still receives its updates.
            c->_started = true;
            Guard(*c, "Start", [&] { c->Start(); });
        }
    }
}

void Runtime::Dispatch(int list, void (Component::*callback)(), const char* label) {
    auto& v = _lists[list];
    const std::size_t n = v.size();  // components enlisted during the pass wait for the next one
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = v[i];
        // Null marks a component delisted earlier, possibly by a callback in this same pass.
        if (!c || !c->_started) continue;
        try {
            (c->*callback)();
        } catch (const std::exception& e) {
            LogException(*c, label, e.what());
        } catch (...) {
            LogException(*c, label, "unknown exception");
        }
    }
    Compact(list);
}

void Runtime::LogException(Component& c, const char* callback, const char* what) {
    _log.Error("Exception in {}.{}: {}", c.TypeName(), callback, what);
}

void Runtime::ScheduleInvoke(Component& owner, const std::string& name, float delay, float rate,
                             std::function<void()> call) {
    // A negative delay counts as zero, and a rate of zero or less makes a single call.
    _invokes.push_back({&owner, owner.LifeCell(), name, _clock.time() + std::max(0.0f, delay),
                        static_cast<double>(rate), std::move(call)});
}

void Runtime::CancelInvokes(const Component& owner, const std::string* name) {
    // Only marks entries, since RunInvokes may be iterating; it erases them at its end. A null
    // name matches every call of the owner.
    for (auto& inv : _invokes)
        if (inv.owner == &owner && (!name || inv.name == *name)) inv.cancelled = true;
}

bool Runtime::IsInvoking(const Component& owner, const std::string& name) const {
    return std::any_of(_invokes.begin(), _invokes.end(), [&](const Invocation& inv) {
        return !inv.cancelled && inv.owner == &owner && inv.name == name;
    });
}

void Runtime::RunInvokes() {
    // Calls scheduled during this pass lie beyond n and wait for the next frame.
    const std::size_t n = _invokes.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (_invokes[i].cancelled) continue;
        // Must come before owner is dereferenced below, as an emptied life cell means the pointer
        // is stale.
        if (!*_invokes[i].ownerLife) {
            _invokes[i].cancelled = true;
            continue;
        }
        // A due call of an inactive owner stays queued and fires once the owner is active again.
        if (_clock.time() + 1e-6 < _invokes[i].due || !_invokes[i].owner->_active) continue;
        Component* owner = _invokes[i].owner;
        auto call = _invokes[i].call;  // the list may grow while it runs
        // Updated before the call so the callback can cancel its own repetition. The next time
        // builds on the due time, not the current one: due 5.0 with rate 0.5, run at 5.02, is next
        // due at 5.5, so lateness does not add up.
        if (_invokes[i].rate > 0)
            _invokes[i].due += _invokes[i].rate;
        else
            _invokes[i].cancelled = true;
        Guard(*owner, "Invoke", [&] { call(); });
    }
    std::erase_if(_invokes, [](const Invocation& inv) { return inv.cancelled; });
}

void Runtime::RequestDestroy(GameObject& object, float delay) {
    if (object._destroyRequested) return;
    if (delay > 0) {
        _timedDestroys.push_back({Handle<GameObject>(&object), _clock.time() + delay});
        return;
    }
    // Marks the whole subtree at once, so later requests for any object in it return early, though
    // removal waits for ProcessDestroys.
    std::vector<Transform*> stack{&object.transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->gameObject()._destroyRequested = true;
        for (Transform* c : t->children()) stack.push_back(c);
    }
    _destroyObjects.push_back(&object);
}

void Runtime::RequestDestroy(Component& component) {
    if (component._destroyRequested) return;
    component._destroyRequested = true;
    _destroyComponents.push_back(&component);
}

void Runtime::ProcessDestroys() {
    // OnDestroy may destroy more; keep going until nothing is left, within reason.
    for (int round = 0; round < 16 && (!_destroyObjects.empty() || !_destroyComponents.empty()); ++round) {
        // Taking the list leaves an empty one for requests made by OnDestroy, which the next round
        // handles.
        auto components = std::move(_destroyComponents);
        _destroyComponents.clear();
        for (Component* c : components) {
            GameObject& o = c->gameObject();
            if (o._destroyRequested) continue;  // goes with its object
            // The destroy flag makes this delist an active component and call OnDisable before
            // OnDestroy.
            UpdateComponentState(*c);
            if (c->_awoken) Guard(*c, "OnDestroy", [&] { c->OnDestroy(); });
            // Repeated because OnDisable or OnDestroy may have started routines after the earlier
            // stop.
            _routines.StopOwnedBy(c);
            CancelInvokes(*c, nullptr);
            std::erase_if(o._components, [c](const auto& p) { return p.get() == c; });
        }
        auto objects = std::move(_destroyObjects);
        _destroyObjects.clear();
        // Handles, because a child requested on its own may already have gone with its parent
        // earlier in this loop.
        std::vector<Handle<GameObject>> handles(objects.begin(), objects.end());
        for (auto& h : handles)
            if (GameObject* o = h.Get()) DestroyNow(*o);
    }
}

void Runtime::DestroyNow(GameObject& object) {
    // Collect the subtree, parents before children.
    std::vector<GameObject*> subtree;
    std::vector<Transform*> stack{&object.transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        subtree.push_back(&t->gameObject());
        t->gameObject()._destroyRequested = true;
        for (Transform* c : t->children()) stack.push_back(c);
    }
    // Every component in the subtree is disabled before the first OnDestroy runs. Indexing
    // tolerates callbacks that add components.
    for (GameObject* o : subtree)
        for (std::size_t i = 0; i < o->_components.size(); ++i) UpdateComponentState(*o->_components[i]);
    for (GameObject* o : subtree)
        for (std::size_t i = 0; i < o->_components.size(); ++i) {
            Component& c = *o->_components[i];
            if (c._awoken) Guard(c, "OnDestroy", [&] { c.OnDestroy(); });
            _routines.StopOwnedBy(&c);
            CancelInvokes(c, nullptr);
        }
    // Detaches the root so that a surviving parent does not keep a destroyed child.
    object.transform().SetParent(nullptr, true);
    Scene& scene = object.scene();
    // Children first, so no transform outlives the parent it points at.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        auto owned = (*it)->scene().Take(**it);
        owned.reset();
    }
    (void)scene;
}

}  // namespace qs
