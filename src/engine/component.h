// Base of every behaviour attached to a game object. The lifecycle entry points are called by
// the runtime's frame loop: Awake when created, OnEnable/OnDisable when the component becomes
// active-and-enabled or stops being so, Start before its first Update, Update every frame,
// LateUpdate after every frame, FixedUpdate every physics step, OnDestroy when removed.
#pragma once

#include "engine/object.h"
#include "engine/routine.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qs {

class GameObject;
class Runtime;
class Transform;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *_gameObject; }
    Transform& transform() const;
    Runtime& runtime() const;

    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, and not destroyed.
    bool isActiveAndEnabled() const { return _active; }
    bool isDestroyed() const { return _destroyRequested; }

    template <class T>
    T* GetComponent() const;

    // The demangled class name, for log lines.
    std::string TypeName() const;

    // Routines run on this component and end when it is disabled or destroyed.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& handle);
    void StopAllCoroutines();

    // Named delayed and repeating calls (game time). A repeat rate of 0 or less means once.
    void Invoke(const std::string& name, float delay, std::function<void()> call);
    void InvokeRepeating(const std::string& name, float delay, float rate, std::function<void()> call);
    void CancelInvoke(const std::string& name);
    void CancelInvoke();
    bool IsInvoking(const std::string& name) const;

    // Lifecycle. Overrides must be public: AddComponent looks at them to decide which dispatch
    // lists a class joins, so a component without Update costs nothing per frame.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class GameObject;
    friend class Runtime;
    friend class ComponentDispatch;
    friend class RoutineScheduler;

    enum Callback : std::uint8_t { UPDATE = 1, LATE_UPDATE = 2, FIXED_UPDATE = 4 };

    GameObject* _gameObject = nullptr;
    std::uint8_t _callbacks = 0;  // which of Update, LateUpdate, FixedUpdate the class overrides
    bool _enabled = true;
    bool _active = false;
    bool _awoken = false;
    bool _started = false;
    bool _startQueued = false;
    bool _destroyRequested = false;
    int _slots[3] = {-1, -1, -1};  // positions in the runtime's dispatch lists
    int _routineCount = 0;
};

}  // namespace qs
