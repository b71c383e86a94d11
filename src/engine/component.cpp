/*
 * Forwards a component's requests to the runtime that owns the shared machinery: dispatch state,
 * routines and delayed calls. Most methods reach it through the game object, so they need an
 * attached component.
 */
#include "engine/component.h"

#include "engine/game_object.h"
#include "engine/runtime.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace qs {

Component::~Component() = default;

Transform& Component::transform() const { return _gameObject->transform(); }

Runtime& Component::runtime() const { return _gameObject->runtime(); }

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    // Before attachment only the flag is stored, as there is no runtime to tell yet.
    if (_gameObject) runtime().UpdateComponentState(*this);
}

std::string Component::TypeName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // __cxa_demangle allocates with malloc, so the buffer is freed here, after `name` has copied
    // it; freeing null is harmless.
    std::free(demangled);
    // Namespaces add nothing to a log line; template arguments are kept whole.
    auto angle = name.find('<');
    // Searching backwards from '<' skips any "::" among the template arguments:
    // "qs::Pool<qs::Item>" becomes "Pool<qs::Item>". Without '<' the search starts at the end.
    auto colon = name.rfind("::", angle);
    if (colon != std::string::npos) name = name.substr(colon + 2);
    return name;
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    // An inactive component gets an empty handle and the routine is dropped, not postponed.
    if (!_active) {
        runtime().log().Warning("Routine not started: {} is inactive", TypeName());
        return {};
    }
    return runtime().routines().Start(std::move(routine), this);
}

void Component::StopCoroutine(const RoutineHandle& handle) { runtime().routines().Stop(handle); }

void Component::StopAllCoroutines() { runtime().routines().StopOwnedBy(this); }

void Component::Invoke(const std::string& name, float delay, std::function<void()> call) {
    runtime().ScheduleInvoke(*this, name, delay, 0, std::move(call));
}

void Component::InvokeRepeating(const std::string& name, float delay, float rate, std::function<void()> call) {
    runtime().ScheduleInvoke(*this, name, delay, rate, std::move(call));
}

void Component::CancelInvoke(const std::string& name) { runtime().CancelInvokes(*this, &name); }

void Component::CancelInvoke() { runtime().CancelInvokes(*this, nullptr); }

bool Component::IsInvoking(const std::string& name) const { return runtime().IsInvoking(*this, name); }

}  // namespace qs
